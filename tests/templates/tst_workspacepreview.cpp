// What the item preview shows through the workspace's commands.
//
// A database that closes while its items are shown: New (through the
// chooser and the wizard, as a user makes a collection) and opening another
// database free the records of the one that was open; whatever showed or
// held one of them (the preview, fast edit with the entry form, the cards,
// the category tree) must have let go of it by then. The preview drew a freed
// record when New ran with a collection of items open, and the program died.
//
// Commands that end by selecting the first row (Replace, Edit Template) show
// that row's item, as a click on it does.

#include "aweasomeaction.h"
#include "aweasomepushbutton.h"
#include "cdatafile.h"
#include "cdbcreatormanager.h"
#include "checkboxcelistwidget.h"
#include "checkuserwaits.h"
#include "cpreviewview.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "cdbcreatormanagerwin.h"
#include "cnewfiledlg.h"
#include "creplacefielddialog.h"
#include "ctab.h"
#include "diskdatabase.h"
#include "documentcommands.h"
#include "folderprompts.h"
#include "itemworkspace.h"
#include "pagescript.h"
#include "sanitizerslowdown.h"
#include "userprompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

using C = CDataFile;

constexpr quint32 kTestWorld = 42;
const int kWait = TestSupport::eventWait(20000);

// Folder answers, and a look at the record holders at every step of a
// load's progress after its first: by then the records of the database that
// was open are freed.
class HolderWatch : public TestSupport::FolderPrompts
{
public:
    class Steps : public ProgressSink
    {
    public:
        void begin(const QString &, int, int) override { }
        void setLabelText(const QString &) override { }
        void setValue(double value) override
        {
            if (value > 0 && look)
                look();
        }
        void hideCancelButton() override { }
        bool wasCanceled() const override { return false; }
        void end() override { }
        std::function<void()> look;
    };
    ProgressSink *progress() override { return &steps; }
    Steps steps;
};

// New as a user runs it: the chooser's "Generate standard Template", then
// the wizard with a collection name and Create. True when the wizard ran.
bool makeNewCollection(CVirerezuz *ws, const QString &name)
{
    bool created = false;
    ModalTest::whenModal(
        [&](QWidget *chooser) {
            ModalTest::whenModal(
                [&](QWidget *wizardWindow) {
                    auto *wizard = wizardWindow->findChild<CNewFileDlg *>();
                    wizard->collectionNameEdit->setText(name);
                    created = true;
                    wizard->createButton->click();
                },
                [](QWidget *modal) { return modal->findChild<CNewFileDlg *>() != nullptr; });
            qobject_cast<CDBCreatorManagerWin *>(chooser)->m_pContent->m_pGenButton->click();
        },
        [](QWidget *modal) { return qobject_cast<CDBCreatorManagerWin *>(modal) != nullptr; });
    ws->slotCreatDBDialog();
    return created;
}

} // namespace

class TestWorkspacePreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void newCollectionWhileItemsShow_data();
    void newCollectionWhileItemsShow();
    void openingAnotherWhileItemsShow_data();
    void openingAnotherWhileItemsShow();
    void commandEndingOnTheFirstRowShowsItsItem_data();
    void commandEndingOnTheFirstRowShowsItsItem();
    void collectionOpensWithReadableWidths_data();
    void collectionOpensWithReadableWidths();

private:
    void addModes();
    // Shows the items as the data row says: a row in the preview, that row
    // in fast edit, or the cards; the category tree grouped in each case.
    void showItems(const QString &mode);
    // What still holds a record that is not one of the open database's.
    QStringList staleHolders() const;
    // The page's text as it is now. A wait for a text looks at each answer
    // once (QTest::qWaitFor): a page that has just shown it may be loading
    // again when asked a second time.
    QString pageText() const;

    std::unique_ptr<TestSupport::KnHome> m_home;
    ItemWorkspace w;
};

void TestWorkspacePreview::initTestCase()
{
    TestSupport::checkUserWaits();
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.saveSettings();
}

void TestWorkspacePreview::cleanup()
{
    if (w.ws)
        w.ws->settings()->setPrompts(nullptr);
    w.window.reset();
    w.ws = nullptr;
}

void TestWorkspacePreview::addModes()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("preview") << "preview";
    QTest::newRow("fast edit") << "fast edit";
    QTest::newRow("cards") << "cards";
}

void TestWorkspacePreview::showItems(const QString &mode)
{
    const QList<AweasomeAction *> &groups = w.ws->categoryList()->categoryActions();
    QVERIFY(!groups.isEmpty());
    groups.first()->trigger();
    QVERIFY(!w.ws->categoryList()->treeIds().empty());
    w.clickRow(2);
    QCOMPARE(w.preview->currentItem(), w.db->doc.lines.at(w.positionOfRow(2)));
    if (mode == QLatin1String("fast edit")) {
        w.ws->OnFastEdit();
        QVERIFY(w.preview->isFastEditActive());
        QCOMPARE(w.entry()->mainWidget->currentRecord, w.db->doc.lines.at(w.positionOfRow(2)));
    } else if (mode == QLatin1String("cards")) {
        w.ws->viewCommands()->OnThumb();
        QVERIFY(!w.ws->listWidget()->cardItems().isEmpty());
    }
}

QStringList TestWorkspacePreview::staleHolders() const
{
    QStringList stale;
    const C::RecordList &lines = w.db->doc.lines;
    const auto foreign = [&lines](C::slinedata *record) {
        return record && !lines.contains(record);
    };
    if (foreign(w.preview->currentItem()))
        stale << QStringLiteral("preview");
    if (w.entry() && foreign(w.entry()->mainWidget->currentRecord))
        stale << QStringLiteral("entry form");
    if (foreign(w.commands->fastEditRecord()))
        stale << QStringLiteral("fast edit");
    for (const itemView &card : w.ws->listWidget()->cardItems()) {
        if (card.recordIndex >= lines.size()) {
            stale << QStringLiteral("cards");
            break;
        }
    }
    return stale;
}

QString TestWorkspacePreview::pageText() const
{
    return TestSupport::evaluateInPage(w.preview->getPreview()->page(),
                                       QStringLiteral("document.body.innerText"), kTestWorld,
                                       kWait)
        .toString();
}

void TestWorkspacePreview::newCollectionWhileItemsShow_data()
{
    addModes();
}

// Open -> New -> "Generate standard Template" -> a name -> Create, with a
// collection of items open and one of them shown.
void TestWorkspacePreview::newCollectionWhileItemsShow()
{
    QFETCH(QString, mode);
    QVERIFY(w.open(*m_home, 6));
    showItems(mode);
    if (QTest::currentTestFailed())
        return;
    HolderWatch prompts;
    prompts.folder = m_home->filePath(QStringLiteral("new-")
                                      + QString::fromLatin1(QTest::currentDataTag())
                                            .replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(QDir().mkpath(prompts.folder));
    QStringList stale;
    prompts.steps.look = [&] { stale << staleHolders(); };
    w.ws->settings()->setPrompts(&prompts);
    // Fast edit marks the collection modified: New asks whether to save it
    // first, and is answered No.
    QStringList asked;
    QTimer answerNo;
    QObject::connect(&answerNo, &QTimer::timeout, [&asked] {
        if (auto *box = qobject_cast<CInfoDlgWin *>(QApplication::activeModalWidget())) {
            asked << box->m_pInfoDlg->m_pTextLabel->text();
            box->close();
        }
    });
    answerNo.start(30);

    QVERIFY(makeNewCollection(w.ws, QStringLiteral("Fresh stamps")));
    answerNo.stop();
    QVERIFY2(asked.size() <= 1, qPrintable(asked.join(QLatin1Char('|'))));
    QCOMPARE(w.db->doc.docName, QStringLiteral("Fresh stamps"));
    QCOMPARE(w.db->doc.lines.size(), 0);
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1Char(','))));
    // Nothing of the collection before is held or shown.
    QVERIFY(!w.preview->currentItem());
    QVERIFY(w.ws->listWidget()->cardItems().isEmpty());
    QVERIFY2(staleHolders().isEmpty(), qPrintable(staleHolders().join(QLatin1Char(','))));
    QVERIFY(
        QTest::qWaitFor([&] { return pageText().contains(QStringLiteral("Welcome to")); }, kWait));
    QVERIFY(!pageText().contains(QStringLiteral("Item 2")));
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(QLatin1Char('|'))));
}

void TestWorkspacePreview::openingAnotherWhileItemsShow_data()
{
    addModes();
}

// Another database, of other fields and fewer items, opened over the one
// whose item the preview shows.
void TestWorkspacePreview::openingAnotherWhileItemsShow()
{
    QFETCH(QString, mode);
    const QString other = m_home->filePath(QStringLiteral("other-")
                                           + QString::fromLatin1(QTest::currentDataTag())
                                                 .replace(QLatin1Char(' '), QLatin1Char('-'))
                                           + QStringLiteral("/Other.skn"));
    {
        C db(nullptr, nullptr, false);
        db.doc.cfuid = QStringLiteral("id-other");
        db.doc.docName = QStringLiteral("Other");
        db.doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
        DiskDatabase::addHeader(db);
        for (int i = 0; i < 3; ++i)
            DiskDatabase::addItem(db, QStringLiteral("Other %1").arg(i));
        QVERIFY(QDir().mkpath(QFileInfo(other).absolutePath()));
        QVERIFY(db.saveToFile(other, false, true));
    }
    QVERIFY(w.open(*m_home, 6));
    showItems(mode);
    if (QTest::currentTestFailed())
        return;
    HolderWatch prompts;
    int looks = 0;
    QStringList stale;
    // The records go once the other file is read: a slow read shows its
    // progress while the tree still rightly holds the records it shows.
    QObject releaseWatch;
    bool released = false;
    w.db->setRecordsReleasedListener(&releaseWatch, [&released] { released = true; });
    prompts.steps.look = [&] {
        ++looks;
        stale << staleHolders();
        // Between the records' release and the refill the tree holds no
        // record id of either database.
        if (released && !w.ws->categoryList()->treeIds().empty())
            stale << QStringLiteral("category tree");
    };
    w.ws->settings()->setPrompts(&prompts);

    // The reopen road every command that replaces the database takes.
    const QFileInfo file(other);
    w.db->setCFilePath(file.absolutePath());
    w.db->setCFileName(file.fileName());
    w.ws->OnOpenDoc(true);

    QCOMPARE(w.db->doc.docName, QStringLiteral("Other"));
    QCOMPARE(w.db->doc.lines.size(), 3);
    QVERIFY(released);
    QVERIFY(looks > 0);
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1Char(','))));
    QVERIFY2(staleHolders().isEmpty(), qPrintable(staleHolders().join(QLatin1Char(','))));
    // The first row of the database now open is the item shown.
    QCOMPARE(w.preview->currentItem(), w.db->doc.lines.at(w.positionOfRow(0)));
    QVERIFY(QTest::qWaitFor([&] { return pageText().contains(QStringLiteral("Other")); }, kWait));
    QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(QLatin1Char('|'))));
}

void TestWorkspacePreview::commandEndingOnTheFirstRowShowsItsItem_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("titleStart");
    QTest::newRow("Replace") << "Replace"
                             << "Thing ";
    QTest::newRow("Edit Template") << "Edit Template"
                                   << "Item ";
}

// The grid moves to its first row; the preview showed the item shown before
// (after Replace under its old title) or the welcome page (after Edit
// Template), although the first row was selected.
void TestWorkspacePreview::commandEndingOnTheFirstRowShowsItsItem()
{
    QFETCH(QString, command);
    QFETCH(QString, titleStart);
    QVERIFY(w.open(*m_home, 6));
    // Saved and opened from its file, as a user has it: with its preview
    // layouts.
    QVERIFY(w.ws->documents()->saveDocument(false));
    w.ws->OnOpenDoc(true);
    QCOMPARE(w.db->doc.lines.size(), 6);
    w.clickRow(3);
    const QString shownTitle = ItemFixture::title(*w.db, w.positionOfRow(3));
    QVERIFY(QTest::qWaitFor([&] { return pageText().contains(shownTitle); }, kWait));
    DatabaseCommands::Hooks &hooks = w.ws->databaseCommands()->hooks();
    hooks.ask = [](const QString &, const QString &) { return 0; };
    CTab *ribbon = w.ws->ribbon();
    if (command == QLatin1String("Replace")) {
        hooks.runDialog = [](QWidget *window) {
            auto *dialog = qobject_cast<CReplaceFieldDialog *>(window);
            QVERIFY(dialog);
            dialog->m_pFieldList->theItemClicked(dialog->m_pFieldList->item(0));
            dialog->m_pSearchEdit->setText(QStringLiteral("Item"));
            dialog->m_pReplacementEdit->setText(QStringLiteral("Thing"));
            ModalTest::whenModal([](QWidget *box) { box->close(); });
            dialog->m_pDoneButton->click();
        };
        QVERIFY(ribbon->m_pReplaceButton->isEnabled());
        ribbon->m_pReplaceButton->click();
    } else {
        // The editor ends with OK and the template as it was; the command
        // saves, reads the file again and refreshes the views.
        hooks.runTemplateEditor = [] { return 0; };
        QVERIFY(ribbon->m_pEditTemplateButton->isEnabled());
        ribbon->m_pEditTemplateButton->click();
    }

    QCOMPARE(w.grid()->currentRow(), 0);
    const QString firstTitle = ItemFixture::title(*w.db, w.positionOfRow(0));
    QVERIFY2(firstTitle.startsWith(titleStart), qPrintable(firstTitle));
    QVERIFY(firstTitle != shownTitle);
    QCOMPARE(w.preview->currentItem(), w.db->doc.lines.at(w.positionOfRow(0)));
    QVERIFY(QTest::qWaitFor([&] { return pageText().contains(firstTitle); }, kWait));
    QVERIFY(!pageText().contains(shownTitle));
}

void TestWorkspacePreview::collectionOpensWithReadableWidths_data()
{
    QTest::addColumn<bool>("made");
    QTest::newRow("made new") << true;
    QTest::newRow("opened from its file") << false;
}

// A collection without stored widths, made new or opened, in a window that
// showed no collection before: the category tree as wide as its labels
// need, the record list at least as wide as the preview beside it. A new
// collection opened cramped: tree and record list about 100 px each, the
// rest an empty preview.
void TestWorkspacePreview::collectionOpensWithReadableWidths()
{
    QFETCH(bool, made);
    const QString folder = m_home->filePath(made ? QStringLiteral("widths-made")
                                                 : QStringLiteral("widths-opened"));
    QVERIFY(QDir().mkpath(folder));
    const QString stored = folder + QStringLiteral("/Stored.skn");
    {
        C db(nullptr, nullptr, false);
        db.doc.cfuid = QStringLiteral("id-stored");
        db.doc.docName = QStringLiteral("Stored");
        ItemFixture::fill(db, 4);
        QVERIFY(db.saveToFile(stored, false, true));
    }
    // The program's own installs, on a window that shows no collection yet.
    w.window = std::make_unique<KN>();
    w.ws = w.window->workspace();
    w.db = w.ws->dataFile();
    TemplateCommands::install(*w.ws);
    CardListRendering::install(w.ws->listWidget(), w.ws->storage());
    w.preview = new CItemPreview(w.db, w.ws->settings());
    w.ws->setItemPreview(w.preview);
    PreviewWiring::install(w.preview, w.ws->viewCommands(), w.ws->databaseCommands()->hooks());
    TestSupport::FolderPrompts prompts;
    prompts.folder = folder;
    w.ws->settings()->setPrompts(&prompts);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.window->resize(1280, 800);
    QTRY_COMPARE(w.window->width(), 1280);

    if (made) {
        QVERIFY(makeNewCollection(w.ws, QStringLiteral("Fresh")));
        QCOMPARE(w.db->doc.docName, QStringLiteral("Fresh"));
    } else {
        const QFileInfo file(stored);
        w.db->setCFilePath(file.absolutePath());
        w.db->setCFileName(file.fileName());
        w.ws->OnOpenDoc(true);
        QCOMPARE(w.db->doc.docName, QStringLiteral("Stored"));
    }
    QVERIFY(w.ws->outerSplitter()->isVisible());
    // The panes as the user sees them once the window has laid them out.
    QTest::qWait(100);
    const QList<int> outer = w.ws->outerSplitter()->sizes();
    const QList<int> inner = w.ws->innerSplitter()->sizes();
    const QString sizes = QStringLiteral("outer %1/%2, inner %3/%4")
                              .arg(outer.value(0))
                              .arg(outer.value(1))
                              .arg(inner.value(0))
                              .arg(inner.value(1));
    QVERIFY2(outer.value(0) >= w.ws->categoryList()->sizeHint().width(), qPrintable(sizes));
    QVERIFY2(inner.size() == 2 && inner.value(0) >= inner.value(1), qPrintable(sizes));
    QVERIFY2(outer.value(0) + outer.value(1) > 1000, qPrintable(sizes));
}

QTEST_MAIN(TestWorkspacePreview)
#include "tst_workspacepreview.moc"
