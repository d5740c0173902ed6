/*
 * Tests the card chooser of the ribbon's Cards pair in a fully built main window. Each test opens
 * a freshly written three-item collection, shows the card view with the pair's first button, then
 * drives the chooser or the card manager by clicks. chooserDesign serialises designs for the
 * document's cards list, and cardWindows counts CReportCreatorWin widgets, so a refill can be
 * shown to replace its window rather than add one. initTestCase runs once; init builds a new shell
 * for each test and cleanup destroys it.
 */
#include "../widgets/modalhelpers.h"
#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomepopupmenu.h"
#include "aweasomepushbutton.h"
#include "checkuserwaits.h"
#include "clistview.h"
#include "cmanagerthumbnaildlg.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "ctab.h"
#include "cthumbnailsetting.h"
#include "ctscontainer.h"
#include "shellworkspace.h"
#include "thumbsets.h"
#include "viewlistmodel.h"

#include <QDrag>
#include <QMouseEvent>

#include <QtTest>

namespace {

// A card design of w x h card units with a data item of the title field.
QByteArray chooserDesign(CDataFile *db, const QString &name, double w, double h)
{
    CReportPE doc(db, nullptr);
    doc.reportName = name;
    doc.currentPage->setPageSize(QSizeF(w, h));
    // The item is inset by 10 and is 20 narrower than the page: 130 wide on a 150-wide design.
    doc.addDataItem(QStringLiteral("Title"), QPoint(10, 10), QSize(int(w) - 20, 40))->fieldId
        = QStringLiteral("title");
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pins the stream format to Qt 4.6's, not the running Qt's default.
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

int cardWindows()
{
    int n = 0;
    // allWidgets still lists a window that is hidden or awaiting deletion, until it is deleted.
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<CReportCreatorWin *>(w))
            ++n;
    return n;
}

} // namespace

// The card chooser under the ribbon's Cards pair, in the main window.
class TstCardChooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void choosingADesignRedrawsTheCards();
    void managerNewAddsADesign();

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
};

void TstCardChooser::initTestCase()
{
    TestSupport::checkUserWaits();
    QVERIFY(makeShellHome(&m_home));
}

void TstCardChooser::init()
{
    // A fresh window per test, so no menu or card window from one test reaches the next.
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
}

void TstCardChooser::cleanup()
{
    m_shell.reset();
}

void TstCardChooser::choosingADesignRedrawsTheCards()
{
    // writeCollection returns an empty path on failure, and open rejects an empty path, so a
    // failed write fails here.
    QVERIFY(m_shell->open(
        ShellWorkspace::writeCollection(m_home->filePath(QStringLiteral("db/Items.skn")), 3)));
    CVirerezuz *ws = m_shell->ws;
    CDataFile *db = ws->dataFile();
    db->doc.cards = { chooserDesign(db, QStringLiteral("Small"), 150, 100),
                      chooserDesign(db, QStringLiteral("Wide"), 300, 120) };
    CTab *tab = ws->ribbon();
    QTest::mouseClick(tab->m_pCardsDouble->getButtonOne(), Qt::LeftButton);
    QVERIFY(m_shell->ws->listWidget()->cardView->isVisible());

    const auto openChooser = [&] {
        QTest::mouseClick(tab->m_pCardsDouble->getButtonTwo(), Qt::LeftButton);
        // Retried because the menu may exist or show only after the click's events are served.
        QTRY_VERIFY(ws->cardsMenu() && ws->cardsMenu()->isVisible());
    };
    openChooser();
    // Under the Cards pair.
    const QPoint pair = tab->m_pCardsDouble->mapToGlobal(QPoint(0, 0));
    // Compared with the pair's top edge, so this holds for anything starting below that edge.
    QVERIFY(ws->cardsMenu()->geometry().top() > pair.y());
    const QList<QAction *> rows = ws->cardsMenu()->actions();
    QCOMPARE(rows.at(0), static_cast<QAction *>(tab->m_pCardsManagerAction));
    QCOMPARE(rows.at(1), static_cast<QAction *>(tab->m_pCardsScaleAction));
    QVERIFY(rows.at(2)->isSeparator());
    QStringList names;
    for (AweasomeAction *entry : ws->cardSetMenu()->entries())
        names << entry->text();
    QCOMPARE(names, (QStringList { "Default", "Small", "Wide" }));
    // Position 0 is "Default", so no design has been chosen yet.
    QCOMPARE(ws->cardSetMenu()->checkedPosition(), 0);

    // The second design: entry 0 of the card settings, and the cards drawn
    // in it.
    ws->cardSetMenu()->entries().at(2)->trigger();
    // Hidden so the next openChooser click opens it afresh instead of finding it already open.
    ws->cardsMenu()->hide();
    // Menu position 2 ("Wide") stores design index 1, since "Default" takes position 0 and designs
    // follow from index 0. "Default" stores -1.
    QCOMPARE(db->doc.cardSettings.value(0), QStringLiteral("1"));
    CListWidget *list = ws->listWidget();
    QCOMPARE(list->cardWindow()->content()->m_pReportPE->reportName, QStringLiteral("Wide"));
    // 300 / 1.334 is 224.88..., truncated to 224.
    QCOMPARE(*list->cardWidth, int(300 / 1.334));
    // One card for each of the three items.
    QCOMPARE(list->cardModel->rowCount(), 3);
    openChooser();
    QCOMPARE(ws->cardSetMenu()->checkedPosition(), 2);

    // "Default" gives the built-in card of two fields.
    ws->cardSetMenu()->entries().at(0)->trigger();
    ws->cardsMenu()->hide();
    QCOMPARE(db->doc.cardSettings.value(0), QStringLiteral("-1"));
    // The built-in design's name is "Cards".
    QCOMPARE(list->cardWindow()->content()->m_pReportPE->reportName, QStringLiteral("Cards"));

    // A refill after a zoom change keeps one card window.
    QPointer<CReportCreatorWin> before = list->cardWindow();
    // Counted first, so the test checks for replacement rather than for exactly one window.
    const int windows = cardWindows();
    // The slider alone does not refill; the click on the first button does.
    list->cardScaleSlider->setValue(150);
    QTest::mouseClick(tab->m_pCardsDouble->getButtonOne(), Qt::LeftButton);
    // Retried because the old window may be destroyed only later, and the QPointer turns null only
    // then.
    QTRY_VERIFY(!before);
    QVERIFY(list->cardWindow());
    QCOMPARE(cardWindows(), windows);
}

// Manager -> New -> a chip into Field Bottom -> Ok -> saved in the designer
// -> Done: one more design, and the card view draws again.
void TstCardChooser::managerNewAddsADesign()
{
    QVERIFY(m_shell->open(
        ShellWorkspace::writeCollection(m_home->filePath(QStringLiteral("db2/Items.skn")), 3)));
    CVirerezuz *ws = m_shell->ws;
    CDataFile *db = ws->dataFile();
    CTab *tab = ws->ribbon();
    QTest::mouseClick(tab->m_pCardsDouble->getButtonOne(), Qt::LeftButton);
    CListWidget *list = ws->listWidget();
    QVERIFY(list->cardView->isVisible());
    QPointer<CReportCreatorWin> before = list->cardWindow();
    QVERIFY(before);
    const int designs = db->doc.cards.size();

    QStringList steps;
    // The expected steps show the handlers nesting. The manager's New opens the creator, and the
    // creator's Ok opens the designer. The manager's "rows" is recorded only once New returns.
    ModalTest::whenModal(
        [&steps](QWidget *modal) {
            auto *window = static_cast<CReportCreatorWin *>(modal);
            steps << QStringLiteral("designer ") + window->content()->m_pReportPE->reportName;
            // The content's OnOk runs first, then reject ends the window's modal loop.
            window->content()->OnOk();
            window->reject();
        },
        [](QWidget *modal) { return qobject_cast<CReportCreatorWin *>(modal) != nullptr; });
    ModalTest::whenModal(
        [&steps](QWidget *modal) {
            CThumbnailSetting *creator = static_cast<CThumbnailSettingWin *>(modal)->content();
            steps << QStringLiteral("creator");
            // m_lists index 0 is Field Bottom and index 2 the available chips.
            ChipListWidget *bottom = creator->m_lists.at(0)->widget();
            ChipListWidget *available = creator->m_lists.at(2)->widget();
            // The runner takes the place of a real drag loop. It drops the payload at (20, 40) in
            // Field Bottom and reports a move only if the drop is accepted.
            ChipListWidget::setDragRunner([bottom](QDrag *drag) {
                return bottom->dropPayload(drag->mimeData(), QPoint(20, 40), drag->source())
                    ? Qt::MoveAction
                    : Qt::IgnoreAction;
            });
            QWidget *chip = creator->m_lists.at(2)->widget()->items.at(1);
            const QPoint at = chip->geometry().center();
            QTest::mousePress(available, Qt::LeftButton, {}, at);
            // A move one pixel past the drag distance, with the left button still held, starts the
            // drag.
            QMouseEvent move(QEvent::MouseMove,
                             at + QPoint(QApplication::startDragDistance() + 1, 0), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(available, &move);
            // Cleared so later drags run for real.
            ChipListWidget::setDragRunner({});
            steps
                << QStringLiteral("bottom %1").arg(creator->m_lists.at(0)->widget()->items.size());
            QTest::mouseClick(creator->m_pOk, Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CThumbnailSettingWin *>(modal) != nullptr; });
    ModalTest::whenModal(
        [&steps](QWidget *modal) {
            CManagerThumbnailDlg *manager
                = static_cast<CCManagerThumbnailDlgWin *>(modal)->content();
            steps << modal->windowTitle();
            QTest::mouseClick(manager->m_pNew, Qt::LeftButton);
            steps << QStringLiteral("rows %1").arg(manager->m_list.size());
            QTest::mouseClick(manager->m_pOk, Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CCManagerThumbnailDlgWin *>(modal) != nullptr; });
    // The whole chain of dialogs runs inside this trigger, so steps is complete when it returns.
    tab->m_pCardsManagerAction->trigger();

    QCOMPARE(steps,
             (QStringList { "Cards Manager", "creator", "bottom 2", "designer Cards",
                            QStringLiteral("rows %1").arg(designs + 1) }));
    QCOMPARE(db->doc.cards.size(), designs + 1);
    QVERIFY(db->modified);
    // A new design makes the card view build a new window, so the old one goes.
    QTRY_VERIFY(!before);
    QVERIFY(list->cardWindow());
}

QTEST_MAIN(TstCardChooser)
#include "tst_cardchooser.moc"
