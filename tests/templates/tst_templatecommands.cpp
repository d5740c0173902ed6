// The library's commands installed into a real workspace: New through the
// wizard from the database manager and from the command, and the category
// manager command.

#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "ccatmanagerdlg.h"
#include "cdatafile.h"
#include "cnewfiledlg.h"
#include "cvirerezuz.h"
#include "kn.h"
#include "modalhelpers.h"
#include "templatecommands.h"
#include "templatefixtures.h"
#include "testsupport.h"
#include "userprompts.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

class FolderPrompts : public UserPrompts
{
public:
    int showInfoMessageBox(const QString &title, const QString &text) override
    {
        messages.append(title + QLatin1Char('/') + text);
        return 0;
    }
    QString chooseFolder(const QString &title, const QString &) override
    {
        folderTitles.append(title);
        return folder;
    }
    ProgressSink *progress() override { return &m_progress; }
    QString folder;
    QStringList messages;
    QStringList folderTitles;

private:
    SilentProgress m_progress;
};

} // namespace

class TestTemplateCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void managerNewAsksForTheFolder();
    void newCreatesTheStampCollection();
    void categoryManagerMarksModified();

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
};

void TestTemplateCommands::initTestCase()
{
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.saveSettings();
}

void TestTemplateCommands::managerNewAsksForTheFolder()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    FolderPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    // The manager runs inside the workspace; its top bar's New ends it.
    QTimer::singleShot(200, ws, [ws] {
        if (ws->m_pDbNewButton)
            ws->m_pDbNewButton->click();
    });
    ws->OnOpenDoc(false);
    // No folder chosen: the wizard does not open, and nothing changed.
    QCOMPARE(prompts.folderTitles, QStringList({ "Add DataBase" }));
    QVERIFY(!ws->isAutosavePaused());
    ws->settings()->setPrompts(nullptr);
}

void TestTemplateCommands::newCreatesTheStampCollection()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    FolderPrompts prompts;
    prompts.folder = m_home->filePath("new");
    QVERIFY(QDir().mkpath(prompts.folder));
    ws->settings()->setPrompts(&prompts);
    bool sawWizard = false;
    ModalTest::whenModal([&sawWizard](QWidget *modal) {
        auto *wizard = modal->findChild<CNewFileDlg *>();
        if (!wizard) {
            modal->close();
            return;
        }
        sawWizard = true;
        QCOMPARE(wizard->fileNameEdit->text(), QStringLiteral("mystampcollection"));
        wizard->collectionNameEdit->setText(QStringLiteral("My stamps"));
        wizard->createButton->click();
    });
    ws->OnNewDoc(false);
    QVERIFY(sawWizard);
    const QString path = prompts.folder + "/mystampcollection.skn/mystampcollection.skn";
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(ws->dataFile()->doc.docName, QStringLiteral("My stamps"));
    QCOMPARE(ws->dataFile()->doc.docHeader.size(), 28);
    QCOMPARE(ws->dataFile()->cFileName, QStringLiteral("mystampcollection.skn"));
    ws->settings()->setPrompts(nullptr);
}

void TestTemplateCommands::categoryManagerMarksModified()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    TemplateFixtures::fillTagsDatabase(*ws->dataFile(), { "a", "b" }, { { 1 } });
    ws->dataFile()->modified = false;
    bool sawManager = false;
    ModalTest::whenModal([&sawManager](QWidget *modal) {
        auto *manager = modal->findChild<CCatManagerDlg *>();
        sawManager = manager != nullptr;
        if (manager)
            manager->OnAZSelCat(true);
        modal->close();
    });
    ws->OnCategoryManager();
    QVERIFY(sawManager);
    QVERIFY(ws->dataFile()->modified);
    QCOMPARE(ws->dataFile()->doc.docHeader.at(1).values, QVector<QString>({ "b", "a" }));
    QCOMPARE(TemplateFixtures::itemIds(*ws->dataFile()), QList<QList<int>>({ { 0 } }));
}

QTEST_MAIN(TestTemplateCommands)
#include "tst_templatecommands.moc"
