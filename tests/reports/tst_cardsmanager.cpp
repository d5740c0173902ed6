/*
 * Tests the card-design manager dialog against a fixture database that holds three saved designs
 * named A, B and C. Each test builds the dialog through makeManager, which hooks in the scripted
 * prompts: yes/no questions are answered in order from yesNoAnswers and recorded in questions.
 * init clears the database's modified flag after seeding, so each test can check whether its own
 * action dirtied it. A ModalTest hook catches and rejects any modal window that opens. The checks
 * cover the shown names, the current row, the cardSettings strings and both modified flags after
 * delete, edit, preview and new.
 */
#include "../widgets/modalhelpers.h"
#include "aweasomelistwidget.h"
#include "cmanagerthumbnaildlg.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "qlabelpainter.h"
#include "reportfilefixture.h"
#include "reportfixtures.h"
#include "scriptedreportprompts.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Serialises a one-page design called name, with a page of w by h and one data item bound to field
// "title". The item sits at (10, 10) and is 20 narrower than the page, so the default 150 width
// gives a 130-wide item. Pinning the stream to Qt_4_6 before save makes the bytes independent of
// the Qt build that runs the test.
QByteArray managerDesign(CDataFile *db, const QString &name, double w = 150, double h = 100)
{
    CReportPE doc(db, nullptr);
    doc.reportName = name;
    doc.currentPage->setPageSize(QSizeF(w, h));
    doc.addDataItem(QStringLiteral("Title"), QPoint(10, 10), QSize(int(w) - 20, 40))->fieldId
        = QStringLiteral("title");
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

} // namespace

// The cards manager over a database of three designs.
class TestCardsManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteMovesSelectionZoomAndChoice_data();
    void deleteMovesSelectionZoomAndChoice();
    void refusedDeleteChangesNothing();
    void previewShowsTheFirstRecord();
    void editSetsFlagsEvenWhenCancelled();
    void editOfDamagedDesignOpensNothing();
    void newWithoutSavedCardChangesNothing();
    void editClosedUnchangedAsksNothing();

private:
    std::unique_ptr<CManagerThumbnailDlg> makeManager();
    QStringList names(const CManagerThumbnailDlg &manager) const;

    std::unique_ptr<ReportFixture> m_fx;
    ScriptedReportPrompts m_prompts;
};

void TestCardsManager::init()
{
    // A fresh fixture for each test, so one test's changes to cards never reach the next.
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY(m_fx->open());
    CDataFile *db = m_fx->db.get();
    db->doc.cards
        = { managerDesign(db, QStringLiteral("A")), managerDesign(db, QStringLiteral("B")),
            managerDesign(db, QStringLiteral("C")) };
    // Cleared after seeding, so the later checks of db->modified see only what the manager did.
    db->modified = false;
    // Drops the answers and recorded questions left by the previous test.
    m_prompts = ScriptedReportPrompts();
}

void TestCardsManager::cleanup()
{
    m_fx.reset();
}

std::unique_ptr<CManagerThumbnailDlg> TestCardsManager::makeManager()
{
    auto manager
        = std::make_unique<CManagerThumbnailDlg>(m_fx->db.get(), m_fx->settings.get(), nullptr);
    // Hooked in right after construction, so every question the dialog asks during a test is
    // answered and recorded by m_prompts.
    manager->setPrompts(&m_prompts);
    return manager;
}

// Reads the row texts from the dialog's list widget in row order, so the result shows what the
// list displays rather than db->doc.cards.
QStringList TestCardsManager::names(const CManagerThumbnailDlg &manager) const
{
    QStringList list;
    for (int row = 0; row < manager.m_pList->count(); ++row)
        list << manager.m_pList->item(row)->text();
    return list;
}

// settings is cardSettings before the delete, row the row deleted, shown the names left, selected
// the row current afterwards, and after the cardSettings afterwards.
void TestCardsManager::deleteMovesSelectionZoomAndChoice_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("after");

    // Deleting the last of three rows leaves row 1, the new last row, current; deleting row 0
    // leaves row 0 current.
    QTest::newRow("the last: the new last row")
        << QStringList { "-1" } << 2 << QStringList { "A", "B" } << 1 << QStringList { "-1" };
    QTest::newRow("the first: the new first row")
        << QStringList { "-1" } << 0 << QStringList { "B", "C" } << 0 << QStringList { "-1" };
    // Deleting card 1 removes 80, the third of the four [,]-separated values in the second entry,
    // and keeps 100, 150 and 120.
    QTest::newRow("card 1 drops its zoom slot")
        << QStringList { "-1", "100[,]150[,]80[,]120" } << 1 << QStringList { "A", "C" } << 1
        << QStringList { "-1", "100[,]150[,]120" };
    // With only the first entry present, there is no second entry to shorten.
    QTest::newRow("one entry: no zoom to change")
        << QStringList { "-1" } << 1 << QStringList { "A", "C" } << 1 << QStringList { "-1" };
    // The chosen card follows the deletion.
    QTest::newRow("current 2, delete 1")
        << QStringList { "2" } << 1 << QStringList { "A", "C" } << 1 << QStringList { "1" };
    // Deleting the chosen card resets the first entry to -1.
    QTest::newRow("current 1, delete 1")
        << QStringList { "1" } << 1 << QStringList { "A", "C" } << 1 << QStringList { "-1" };
    // A chosen card before the deleted one keeps its index.
    QTest::newRow("current 0, delete 1")
        << QStringList { "0" } << 1 << QStringList { "A", "C" } << 1 << QStringList { "0" };
}

void TestCardsManager::deleteMovesSelectionZoomAndChoice()
{
    QFETCH(QStringList, settings);
    QFETCH(int, row);
    QFETCH(QStringList, shown);
    QFETCH(int, selected);
    QFETCH(QStringList, after);

    CDataFile *db = m_fx->db.get();
    db->doc.cardSettings = settings;
    auto manager = makeManager();
    // The manager opens on row 0, so the row set next is the only change of selection.
    QCOMPARE(manager->m_pList->currentRow(), 0);
    manager->m_pList->setCurrentRow(row);
    // One yes is queued; the single question recorded below is the one the delete click asks.
    m_prompts.yesNoAnswers = { true };
    QTest::mouseClick(manager->m_pDelete, Qt::LeftButton);
    QCOMPARE(m_prompts.questions,
             QStringList { "Question / Are You sure?\r\nDo You want to delete selected item?" });
    QCOMPARE(names(*manager), shown);
    // The card is gone from the database itself, not only from the list.
    QCOMPARE(db->doc.cards.size(), 2);
    QCOMPARE(manager->m_pList->currentRow(), selected);
    QCOMPARE(db->doc.cardSettings, after);
    QVERIFY(manager->m_bModified);
    QVERIFY(db->modified);
}

// OnDelete is called directly and answered no: the cards compare equal byte for byte and neither
// flag is set.
void TestCardsManager::refusedDeleteChangesNothing()
{
    CDataFile *db = m_fx->db.get();
    const QList<QByteArray> before = db->doc.cards;
    auto manager = makeManager();
    m_prompts.yesNoAnswers = { false };
    manager->OnDelete();
    QCOMPARE(db->doc.cards, before);
    QVERIFY(!manager->m_bModified);
    QVERIFY(!db->modified);
}

void TestCardsManager::previewShowsTheFirstRecord()
{
    auto manager = makeManager();
    const QPixmap shown = manager->m_pPreview->extraPixmap();
    // Integer truncation gives 150 / 1.334 * 2 = 224.88 → 224 and 100 / 1.334 * 2 = 149.92 → 149.
    // Card B has the same page size, so selecting row 1 keeps that size.
    QCOMPARE(shown.size(), QSize(int(150 / 1.334 * 2), int(100 / 1.334 * 2)));
    manager->m_pList->setCurrentRow(1);
    QCOMPARE(manager->m_pPreview->extraPixmap().size(), shown.size());
}

// Editing opens a modal CReportCreatorWin. The hook records its report name and card index, then
// rejects it. Even though the edit is cancelled, both modified flags end up set and row 1 stays
// current.
void TestCardsManager::editSetsFlagsEvenWhenCancelled()
{
    CDataFile *db = m_fx->db.get();
    auto manager = makeManager();
    manager->m_pList->setCurrentRow(1);
    QString seen;
    ModalTest::whenModal([&seen](QWidget *modal) {
        if (auto *window = qobject_cast<CReportCreatorWin *>(modal))
            seen = window->content()->m_pReportPE->reportName + QLatin1Char('|')
                + QString::number(window->content()->m_cardIndex);
        static_cast<QDialog *>(modal)->reject();
    });
    QTest::mouseClick(manager->m_pEdit, Qt::LeftButton);
    // "B|1" shows that the designer loaded the design from row 1 and kept its index as 1.
    QCOMPARE(seen, QStringLiteral("B|1"));
    QVERIFY(manager->m_bModified);
    QVERIFY(db->modified);
    QCOMPARE(manager->m_pList->currentRow(), 1);
}

// A design whose body does not read must not open: saving the designer's
// empty page would replace it.
void TestCardsManager::editOfDamagedDesignOpensNothing()
{
    CDataFile *db = m_fx->db.get();
    // Built with the name "Damaged" and a body of nine 0xFF bytes. The list still shows that name,
    // as the next check proves.
    const QByteArray damaged = ReportFileFixture::handWrittenReport(
        262, QStringLiteral("Damaged"), QImage(), QByteArray(9, '\xff'));
    db->doc.cards[1] = damaged;
    auto manager = makeManager();
    QCOMPARE(names(*manager), (QStringList { "A", "Damaged", "C" }));
    manager->m_pList->setCurrentRow(1);
    bool opened = false;
    ModalTest::whenModal([&opened](QWidget *modal) {
        opened = true;
        static_cast<QDialog *>(modal)->reject();
    });
    manager->OnEdit();
    // Gives any queued modal time to appear before opened is read.
    QTest::qWait(50);
    QVERIFY(!opened);
    // The stored bytes stay unchanged and the database is not marked modified.
    QCOMPARE(db->doc.cards.at(1), damaged);
    QVERIFY(!db->modified);
}

void TestCardsManager::newWithoutSavedCardChangesNothing()
{
    CDataFile *db = m_fx->db.get();
    auto manager = makeManager();
    int runs = 0;
    // runQuickCreator is a replaceable hook. Returning false means no card was saved: it runs once
    // and sets neither flag.
    manager->runQuickCreator = [&runs](CManagerThumbnailDlg *) {
        ++runs;
        return false;
    };
    QTest::mouseClick(manager->m_pNew, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QVERIFY(!manager->m_bModified);
    QVERIFY(!db->modified);

    // A saved card: the list grows and the new last row is selected.
    manager->runQuickCreator = [db](CManagerThumbnailDlg *) {
        // The card is appended to the database itself; the list picks it up, and the new row 3
        // becomes current.
        db->doc.cards.append(managerDesign(db, QStringLiteral("Cards")));
        return true;
    };
    QTest::mouseClick(manager->m_pNew, Qt::LeftButton);
    QCOMPARE(names(*manager), (QStringList { "A", "B", "C", "Cards" }));
    QCOMPARE(manager->m_pList->currentRow(), 3);
    QVERIFY(manager->m_bModified);
    QVERIFY(db->modified);
}

// Opening a card design and closing it as it was must not ask to save it.
void TestCardsManager::editClosedUnchangedAsksNothing()
{
    CDataFile *db = m_fx->db.get();
    const QByteArray before = db->doc.cards.at(1);
    auto manager = makeManager();
    manager->m_pList->setCurrentRow(1);
    bool opened = false;
    // asked holds the questions raised while the helper works the edit button. If one appears, the
    // failure message joins them with | so it can be read.
    const QStringList asked
        = ReportFileFixture::questionsOnClosingUnchanged(manager->m_pEdit, &opened);
    QVERIFY(opened);
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('|'))));
    QCOMPARE(db->doc.cards.at(1), before);
}

// QTEST_MAIN supplies main; the moc include compiles this file's Q_OBJECT class.
QTEST_MAIN(TestCardsManager)
#include "tst_cardsmanager.moc"
