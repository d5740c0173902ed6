// What the program's start and an open make, and when: the entry form only
// for a command that shows it, the preview's web view only after the grid is
// filled. Driven through the program's own start path on a database file.

#include "../widgets/modalhelpers.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "checkuserwaits.h"
#include "citempreview.h"
#include "clistwidget.h"
#include "cpreviewview.h"
#include "cvirerezuz.h"
#include "itemfixture.h"
#include "kn.h"
#include "pagescript.h"
#include "sanitizerslowdown.h"
#include "shellinstall.h"
#include "testsupport.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

constexpr int kOpenWorkItems = 4;

// Counts the entry forms built, from the editing library's debug line.
int openWorkFormBuilds = 0;
QtMessageHandler openWorkPreviousHandler = nullptr;

void openWorkCountBuilds(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (qstrcmp(context.category, "kn.editing") == 0) {
        if (text.startsWith(QLatin1String("entry form built")))
            ++openWorkFormBuilds;
        return;
    }
    if (openWorkPreviousHandler)
        openWorkPreviousHandler(type, context, text);
}

} // namespace

class TstOpenWork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void entryFormBuiltOnlyWhenShown_data();
    void entryFormBuiltOnlyWhenShown();
    void previewViewComesAfterTheFilledGrid();

private:
    // Starts the program's main window on the fixture file, as a start file
    // does, and waits for its grid.
    bool start();
    bool openAgain();
    void editAndCancel();
    CDataGrid *grid() const { return m_window->workspace()->listWidget()->grid; }
    CItemPreview *preview() const
    {
        return qobject_cast<CItemPreview *>(m_window->workspace()->itemPreview());
    }

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<KN> m_window;
    QString m_file;
};

void TstOpenWork::initTestCase()
{
    TestSupport::checkUserWaits();
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.saveSettings();
    CEntryDlg::setScreenSize(QSize(1440, 900));

    CDataFile db(nullptr, nullptr, false);
    ItemFixture::fill(db, kOpenWorkItems);
    const QString folder = m_home->filePath(QStringLiteral("db"));
    QVERIFY(QDir().mkpath(folder));
    m_file = folder + QStringLiteral("/items.skn");
    QVERIFY(db.saveToFile(m_file, false, true));

    QLoggingCategory::setFilterRules(QStringLiteral("kn.editing.debug=true"));
    openWorkPreviousHandler = qInstallMessageHandler(openWorkCountBuilds);
}

void TstOpenWork::cleanupTestCase()
{
    qInstallMessageHandler(openWorkPreviousHandler);
    QLoggingCategory::setFilterRules(QString());
}

void TstOpenWork::init()
{
    openWorkFormBuilds = 0;
}

void TstOpenWork::cleanup()
{
    if (m_window)
        m_window->workspace()->dataFile()->modified = false;
    m_window.reset();
}

bool TstOpenWork::start()
{
    m_window = std::make_unique<KN>();
    CVirerezuz *ws = m_window->workspace();
    ws->startDocumentCommands();
    m_window->show();
    ws->enqueueDocument(QUrl::fromLocalFile(m_file).toString());
    ShellInstall::install(m_window.get());
    // The open runs from the start-up tick in one go: a filled grid is a
    // finished open.
    return QTest::qWaitFor([this] { return grid()->rowCount() == kOpenWorkItems; },
                           TestSupport::eventWait(30000));
}

bool TstOpenWork::openAgain()
{
    CVirerezuz *ws = m_window->workspace();
    ws->dataFile()->modified = false;
    // The record the pane shows goes with the records the open replaces.
    preview()->forgetCurrentItem();
    ws->OnOpenDoc(true);
    return grid()->rowCount() == kOpenWorkItems;
}

void TstOpenWork::editAndCancel()
{
    bool shown = false;
    ModalTest::whenModal([&shown](QWidget *modal) {
        auto *win = qobject_cast<CEntryDlgWin *>(modal);
        shown = win != nullptr;
        if (win)
            win->mainWidget->cancelButton->click();
        else
            modal->close();
    });
    m_window->workspace()->OnEditItem();
    QVERIFY(shown);
}

void TstOpenWork::entryFormBuiltOnlyWhenShown_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("builds");
    QTest::newRow("open") << QStringList() << 0;
    QTest::newRow("open, edit") << QStringList { QStringLiteral("edit") } << 1;
    QTest::newRow("open, edit, edit")
        << QStringList { QStringLiteral("edit"), QStringLiteral("edit") } << 1;
    QTest::newRow("open, fast edit") << QStringList { QStringLiteral("fast") } << 1;
    QTest::newRow("open, edit, open")
        << QStringList { QStringLiteral("edit"), QStringLiteral("open") } << 1;
    QTest::newRow("open, edit, open, edit")
        << QStringList { QStringLiteral("edit"), QStringLiteral("open"), QStringLiteral("edit") }
        << 2;
    QTest::newRow("open, open, edit")
        << QStringList { QStringLiteral("open"), QStringLiteral("edit") } << 1;
}

// An open used to build the entry form twice, neither time for anything the
// user had asked to see.
void TstOpenWork::entryFormBuiltOnlyWhenShown()
{
    QFETCH(QStringList, steps);
    QFETCH(int, builds);
    QVERIFY(start());
    for (const QString &step : steps) {
        if (step == QLatin1String("edit")) {
            editAndCancel();
        } else if (step == QLatin1String("fast")) {
            m_window->workspace()->OnFastEdit();
            QVERIFY(preview()->isFastEditActive());
            QVERIFY(preview()->fastEditWidget());
        } else {
            QVERIFY(openAgain());
        }
    }
    QCOMPARE(openWorkFormBuilds, builds);
}

// The web engine's start must not hold up the grid: the preview's view is
// made after the grid is filled, and then shows the current item.
void TstOpenWork::previewViewComesAfterTheFilledGrid()
{
    int rowsWhenMade = -1;
    m_window = std::make_unique<KN>();
    CVirerezuz *ws = m_window->workspace();
    ws->startDocumentCommands();
    m_window->show();
    ws->enqueueDocument(QUrl::fromLocalFile(m_file).toString());
    ShellInstall::install(m_window.get());
    QVERIFY(!preview()->hasPreviewView());
    connect(preview(), &CItemPreview::previewViewMade, this,
            [&rowsWhenMade, this] { rowsWhenMade = grid()->rowCount(); });

    QTRY_VERIFY_WITH_TIMEOUT(preview()->hasPreviewView(), TestSupport::eventWait(30000));
    QCOMPARE(rowsWhenMade, kOpenWorkItems);
    const QString title = grid()->model()->index(grid()->currentRow(), 0).data().toString();
    QVERIFY(!title.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(
        TestSupport::evaluateInPage(preview()->getPreview()->page(),
                                    QStringLiteral("document.body ? document.body.innerText : ''"),
                                    42, 5000)
            .toString()
            .contains(title),
        TestSupport::eventWait(30000));
}

QTEST_MAIN(TstOpenWork)
#include "tst_openwork.moc"
