#include "aweasomeaction.h"
#include "aweasomedropdownlist.h"
#include "aweasomefastsearch.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomelineedit.h"
#include "aweasomepushbutton.h"
#include "cappstyle.h"
#include "ccategorylist.h"
#include "checkuserwaits.h"
#include "cpreviewview.h"
#include "ctab.h"
#include "pagescript.h"
#include "shellworkspace.h"

#include <QElapsedTimer>
#include <QSplitter>
#include <QWebEnginePage>
#include <QtTest>

// What the main window the program builds keeps and shows around an open:
// where the keys go, which panes are enabled, the panes' widths in a window
// smaller than the one they were saved in, the preview after a search, the
// splitter widths written on close and the theme written by Save.

namespace {

constexpr quint32 kTestWorld = 42;
const int kWait = TestSupport::eventWait(30000);

// The quit command ends the event loop with QCoreApplication::exit, which
// makes every later nested loop return at once until the application's own
// loop runs again: run it once, briefly.
void clearQuitRequest()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// What becomes of the record list's and the preview's stored widths.
enum class Widths { Kept, Shared, Widened };

// The rectangle of a widget in its window's coordinates.
QRect inWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

class TstWorkspaceState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downKeyMovesToTheSecondItemAfterAnOpen();
    void categoryListDisabledWithNothingOpen();
    void storedWidthsFitASmallerWindow_data();
    void storedWidthsFitASmallerWindow();
    void searchMarksTheItemShownInThePreview();
    void splitterWidthsWrittenOnClose();
    void pickedThemeIsSavedAndComesBack();

private:
    QString writeCollection(const QMap<QString, QString> &props = {});
    void buildShell();
    // Closes the main window as the user does and lets it go.
    void closeShell();
    QString pageHtml();
    // Whether the preview's page comes to hold text within the wait.
    bool pageComesToHold(const QString &text);

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<ShellWorkspace> m_shell;
    int m_run = 0;
};

void TstWorkspaceState::initTestCase()
{
    TestSupport::checkUserWaits();
    QVERIFY(makeShellHome(&m_home));
}

void TstWorkspaceState::init()
{
    buildShell();
}

void TstWorkspaceState::cleanup()
{
    m_shell.reset();
}

void TstWorkspaceState::buildShell()
{
    m_shell = std::make_unique<ShellWorkspace>();
    QVERIFY(m_shell->build());
    // The keys go where the user would type.
    m_shell->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_shell->window.get()));
}

void TstWorkspaceState::closeShell()
{
    QVERIFY(m_shell->window->close());
    clearQuitRequest();
    m_shell.reset();
}

QString TstWorkspaceState::writeCollection(const QMap<QString, QString> &props)
{
    return ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("db%1/Items.skn").arg(++m_run)), 4, props);
}

QString TstWorkspaceState::pageHtml()
{
    CPreviewView *view = m_shell->preview->getPreview();
    return TestSupport::evaluateInPage(view->page(), QStringLiteral("document.body.innerHTML"),
                                       kTestWorld, kWait)
        .toString();
}

bool TstWorkspaceState::pageComesToHold(const QString &text)
{
    // Each look asks the page and waits for its answer, so the looks are
    // counted by the clock rather than by QTRY's steps.
    QElapsedTimer clock;
    clock.start();
    do {
        if (pageHtml().contains(text, Qt::CaseInsensitive))
            return true;
        QTest::qWait(50);
    } while (clock.elapsed() < kWait);
    return false;
}

// The open used to leave the keys with the workspace: Down did nothing
// until the user clicked the grid.
void TstWorkspaceState::downKeyMovesToTheSecondItemAfterAnOpen()
{
    KN *window = m_shell->window.get();
    QVERIFY(m_shell->open(writeCollection()));
    CDataGrid *grid = m_shell->grid();
    QCOMPARE(grid->currentIndex().row(), 0);

    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    QCOMPARE(grid->currentIndex().row(), 1);
}

void TstWorkspaceState::categoryListDisabledWithNothingOpen()
{
    CCategoryList *categories = m_shell->ws->categoryList();
    QVERIFY(categories);
    QVERIFY(!categories->isEnabled());
    QVERIFY(m_shell->open(writeCollection()));
    QVERIFY(categories->isEnabled());
}

void TstWorkspaceState::storedWidthsFitASmallerWindow_data()
{
    QTest::addColumn<QString>("geometry");
    QTest::addColumn<int>("widths");
    QTest::newRow("saved maximised, halves") << "226#1320#658#658" << int(Widths::Shared);
    QTest::newRow("saved maximised, narrow list") << "226#1320#300#1016" << int(Widths::Shared);
    QTest::newRow("preview narrower than it may be") << "226#700#600#40" << int(Widths::Widened);
    QTest::newRow("widths that fit") << "226#700#300#400" << int(Widths::Kept);
}

// A collection saved in a maximised window kept its pixel widths in the
// default one: the preview was pushed off the window, 80 px of it showing.
void TstWorkspaceState::storedWidthsFitASmallerWindow()
{
    QFETCH(QString, geometry);
    QFETCH(int, widths);
    const QSize window(1024, 650);
    m_shell->window->resize(window);
    QTRY_COMPARE(m_shell->window->size(), window);
    QVERIFY(m_shell->open(writeCollection({ { QStringLiteral("Geometry"), geometry } })));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    CVirerezuz *ws = m_shell->ws;
    const QRect shown = m_shell->window->rect();
    const QRect categories = inWindow(ws->categoryList());
    const QRect records = inWindow(ws->listWidget());
    const QRect preview = inWindow(m_shell->preview);
    const QString where = QStringLiteral("categories %1, records %2, preview %3 in %4")
                              .arg(categories.width())
                              .arg(records.width())
                              .arg(preview.width())
                              .arg(shown.width());
    QVERIFY2(shown.contains(categories) && shown.contains(records) && shown.contains(preview),
             qPrintable(where));
    QVERIFY2(preview.width() >= CVirerezuz::kPreviewMinimumWidth, qPrintable(where));
    QVERIFY2(records.width() >= CVirerezuz::kRecordListMinimumWidth, qPrintable(where));
    QVERIFY2(categories.width() >= CVirerezuz::kCategoryListMinimumWidth, qPrintable(where));
    // The preview ends at the window's right edge, not beyond it.
    QVERIFY2(preview.right() >= shown.right() - 2, qPrintable(where));

    const QStringList parts = geometry.split(QLatin1Char('#'));
    const double storedList = parts.at(2).toInt();
    const double storedPreview = parts.at(3).toInt();
    switch (Widths(widths)) {
    case Widths::Kept:
        QCOMPARE(records.width(), int(storedList));
        break;
    case Widths::Shared: {
        // As they shared the width they were saved with.
        const double share = double(records.width()) / (records.width() + preview.width());
        QVERIFY2(qAbs(share - storedList / (storedList + storedPreview)) < 0.01,
                 qPrintable(where));
        break;
    }
    case Widths::Widened:
        QCOMPARE(preview.width(), CVirerezuz::kPreviewMinimumWidth);
        break;
    }
}

// The refill after a search keeps the current item, and nothing else made
// its page again: the preview did not mark the text searched for.
void TstWorkspaceState::searchMarksTheItemShownInThePreview()
{
    QVERIFY(m_shell->open(writeCollection()));
    CVirerezuz *ws = m_shell->ws;
    CItemPreview *preview = m_shell->preview;
    QTRY_VERIFY_WITH_TIMEOUT(preview->hasPreviewView(), kWait);
    QVERIFY(pageComesToHold(QStringLiteral("Item 0")));
    QVERIFY(!pageHtml().contains(QStringLiteral("F6CA29"), Qt::CaseInsensitive));
    CDataFile::slinedata *shown = preview->currentItem();
    QVERIFY(shown);

    AweasomeLineEdit *search = ws->ribbon()->m_pFastSearch->m_pLineEdit;
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("tem"));
    // The refill comes after the pause in typing; the same item stays shown.
    QVERIFY(pageComesToHold(QStringLiteral("F6CA29")));
    QCOMPARE(preview->currentItem(), shown);
    QVERIFY2(pageHtml().contains(QStringLiteral("tem</span>")), qPrintable(pageHtml()));
    // The search box keeps the keys for the next letter.
    QTRY_VERIFY(search->hasFocus());
}

// The splitter widths were never written: the settings file kept its
// defaults whatever the user had dragged.
void TstWorkspaceState::splitterWidthsWrittenOnClose()
{
    QVERIFY(m_shell->open(writeCollection()));
    QSplitter *outer = m_shell->ws->outerSplitter();
    QSplitter *inner = m_shell->ws->innerSplitter();
    const int outerTotal = outer->sizes().value(0) + outer->sizes().value(1);
    const int innerTotal = inner->sizes().value(0) + inner->sizes().value(1);
    outer->setSizes({ 150, outerTotal - 150 });
    inner->setSizes({ innerTotal - 260, 260 });
    const QList<int> shown = outer->sizes() + inner->sizes();
    QCOMPARE(shown.value(0), 150);
    QVERIFY(shown.value(2) != 300 && shown.value(3) != 300);

    closeShell();
    CAppSettings settings;
    settings.loadSettings();
    const QList<int> written { settings.splitterSizes[0], settings.splitterSizes[1],
                               settings.splitterSizes[2], settings.splitterSizes[3] };
    QCOMPARE(written, shown);
}

// Save wrote back the theme the database had opened with, whatever theme
// the user had picked since.
void TstWorkspaceState::pickedThemeIsSavedAndComesBack()
{
    const QString path = writeCollection({ { QStringLiteral("StyleID"), QStringLiteral("0") } });
    QVERIFY(m_shell->open(path));
    CVirerezuz *ws = m_shell->ws;
    CTab *tab = ws->ribbon();
    const int rose = ws->settings()->style->themeNames.indexOf(QStringLiteral("Rose"));
    QVERIFY(rose > 0);
    QCOMPARE(ws->settings()->style->currentThemeIndex, 0);

    ws->m_pToolsButton->click();
    QTest::mouseClick(tab->m_pStyleList->getTitleBtn(), Qt::LeftButton);
    QTRY_VERIFY(tab->m_pStyleList->getAlignMenu()->isVisible());
    AweasomeAction *row = ws->styleActions().at(rose);
    QVERIFY(row->getWidget() && row->getWidget()->isVisible());
    QTest::mouseClick(row->getWidget(), Qt::LeftButton);
    QTRY_COMPARE(ws->settings()->style->currentThemeIndex, rose);

    ws->m_pHomeButton->click();
    ws->m_pSaveButton->click();
    QTRY_VERIFY(!m_shell->db->modified);
    CDataFile saved(nullptr, nullptr, false);
    QCOMPARE(saved.loadFromFile(path), 0);
    QCOMPARE(saved.doc.props.value(QStringLiteral("StyleID")), QString::number(rose));

    // A fresh window that starts in Silver shows the saved theme once the
    // collection opens.
    closeShell();
    {
        CAppSettings settings;
        settings.loadSettings();
        settings.style->setGlobalStyle(0);
        QVERIFY(settings.saveSettings());
    }
    buildShell();
    ws = m_shell->ws;
    QCOMPARE(ws->settings()->style->currentThemeIndex, 0);
    QVERIFY(m_shell->open(path));
    QCOMPARE(ws->settings()->style->currentThemeIndex, rose);
    QVERIFY(ws->styleActions().at(rose)->isChecked());
}

QTEST_MAIN(TstWorkspaceState)
#include "tst_workspacestate.moc"
