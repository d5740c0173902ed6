#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomepopupmenu.h"
#include "aweasomepushbutton.h"
#include "clistview.h"
#include "creportcreator.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "viewlistmodel.h"
#include "ctab.h"
#include "shellworkspace.h"
#include "thumbsets.h"

#include <QtTest>

namespace {

// A card design of w x h card units with a data item of the title field.
QByteArray chooserDesign(CDataFile *db, const QString &name, double w, double h)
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

int cardWindows()
{
    int n = 0;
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

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
};

void TstCardChooser::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.firstRun = false;
    QVERIFY(settings.saveSettings());
}

void TstCardChooser::init()
{
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
}

void TstCardChooser::cleanup()
{
    m_shell.reset();
}

void TstCardChooser::choosingADesignRedrawsTheCards()
{
    QVERIFY(m_shell->open(ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db/Items.skn")), 3)));
    CVirerezuz *ws = m_shell->ws;
    CDataFile *db = ws->dataFile();
    db->doc.cards = { chooserDesign(db, QStringLiteral("Small"), 150, 100),
                      chooserDesign(db, QStringLiteral("Wide"), 300, 120) };
    CTab *tab = ws->ribbon();
    QTest::mouseClick(tab->m_pCardsDouble->getButtonOne(), Qt::LeftButton);
    QVERIFY(m_shell->ws->listWidget()->cardView->isVisible());

    const auto openChooser = [&] {
        QTest::mouseClick(tab->m_pCardsDouble->getButtonTwo(), Qt::LeftButton);
        QTRY_VERIFY(ws->cardsMenu() && ws->cardsMenu()->isVisible());
    };
    openChooser();
    // Under the Cards pair.
    const QPoint pair = tab->m_pCardsDouble->mapToGlobal(QPoint(0, 0));
    QVERIFY(ws->cardsMenu()->geometry().top() > pair.y());
    const QList<QAction *> rows = ws->cardsMenu()->actions();
    QCOMPARE(rows.at(0), static_cast<QAction *>(tab->m_pCardsManagerAction));
    QCOMPARE(rows.at(1), static_cast<QAction *>(tab->m_pCardsScaleAction));
    QVERIFY(rows.at(2)->isSeparator());
    QStringList names;
    for (AweasomeAction *entry : ws->cardSetMenu()->entries())
        names << entry->text();
    QCOMPARE(names, (QStringList { "Default", "Small", "Wide" }));
    QCOMPARE(ws->cardSetMenu()->checkedPosition(), 0);

    // The second design: entry 0 of the card settings, and the cards drawn
    // in it.
    ws->cardSetMenu()->entries().at(2)->trigger();
    ws->cardsMenu()->hide();
    QCOMPARE(db->doc.cardSettings.value(0), QStringLiteral("1"));
    CListWidget *list = ws->listWidget();
    QCOMPARE(list->cardWindow()->content()->m_pReportPE->reportName, QStringLiteral("Wide"));
    QCOMPARE(*list->cardWidth, int(300 / 1.334));
    QCOMPARE(list->cardModel->rowCount(), 3);
    openChooser();
    QCOMPARE(ws->cardSetMenu()->checkedPosition(), 2);

    // "Default" gives the built-in card of two fields.
    ws->cardSetMenu()->entries().at(0)->trigger();
    ws->cardsMenu()->hide();
    QCOMPARE(db->doc.cardSettings.value(0), QStringLiteral("-1"));
    QCOMPARE(list->cardWindow()->content()->m_pReportPE->reportName, QStringLiteral("Cards"));

    // A refill after a zoom change keeps one card window.
    QPointer<CReportCreatorWin> before = list->cardWindow();
    const int windows = cardWindows();
    list->cardScaleSlider->setValue(150);
    QTest::mouseClick(tab->m_pCardsDouble->getButtonOne(), Qt::LeftButton);
    QTRY_VERIFY(!before);
    QVERIFY(list->cardWindow());
    QCOMPARE(cardWindows(), windows);
}

QTEST_MAIN(TstCardChooser)
#include "tst_cardchooser.moc"
