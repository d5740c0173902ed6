/*
 * Tests the report manager dialog against a fixture database whose document folder holds report
 * files. Before each test, init builds a fresh ReportFixture and resets the scripted prompts, so
 * recorded questions and queued answers never carry over between tests. A test writes report files
 * into the folder, either through the engine or as hand-built bytes, and then builds the manager
 * with makeManager, which routes every question, message and file dialog to the scripted prompts.
 * Windows that the manager opens modally are driven by ModalTest::whenModal handlers, which are
 * queued before the click that opens them. The assertions read the manager's private members
 * directly: the list widget, the parallel file list and the tracked row.
 */
#include "../widgets/modalhelpers.h"
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccustomreport.h"
#include "cpapersizedlg.h"
#include "cpapersizedlgwin.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "fieldsheets.h"
#include "reportfilefixture.h"
#include "reportfixtures.h"
#include "scriptedreportprompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace ReportFileFixture;

// The report manager over a database folder of report files.
class TestCustomReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsReportFiles_data();
    void listsReportFiles();
    void emptyFolderDisablesEntryCommands_data();
    void emptyFolderDisablesEntryCommands();
    void newAndCopyTakeTheFirstFreeNumber_data();
    void newAndCopyTakeTheFirstFreeNumber();
    void addCopiesOnlyReports();
    void copyThatCannotBeWrittenIsReported();
    void deleteAsksAndKeepsTheRow();
    void setCurentToPathSelectsKnownPathsOnly();
    void editOpensTheDesignerOnTheFile();
    void editOfDamagedReportOpensNothing();
    void editClosedUnchangedAsksNothing();
    void commandButtonsStyledAndWindowFramed();

private:
    // path() joins the folder and the name by plain concatenation and adds no separator of its
    // own.
    QString folder() const { return m_fx->storage->getSettings()->getDocFolder(); }
    QString path(const QString &name) const { return folder() + name; }
    // The report files of the folder (the image store lives there too).
    QStringList reportFiles() const
    {
        // The trailing star also matches suffixed names such as "report2.knr.000", and QDir::Files
        // keeps directories of that name out. The names come back in QDir's default name order,
        // which the list comparisons rely on.
        return QDir(folder()).entryList({ QStringLiteral("*.knr*") }, QDir::Files);
    }
    void saveReport(const QString &file, const QString &name);
    // The manager has no parent, so the returned unique_ptr is its only owner.
    std::unique_ptr<CCustomReport> makeManager();
    QStringList shownNames(const CCustomReport &manager) const;

    // Recreated in init and destroyed in cleanup, so each test gets its own database folder.
    std::unique_ptr<ReportFixture> m_fx;
    // Held by value. Each manager keeps a pointer to it, and the managers are locals that die
    // before the test object does.
    ScriptedReportPrompts m_prompts;
};

void TestCustomReport::init()
{
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY(m_fx->open());
    // Replaces the whole object, which drops answers left unused and questions recorded by the
    // previous test.
    m_prompts = ScriptedReportPrompts();
}

void TestCustomReport::cleanup()
{
    // Managers are locals of the test functions, so they are already gone when the fixture is torn
    // down here.
    m_fx.reset();
}

void TestCustomReport::saveReport(const QString &file, const QString &name)
{
    // QVERIFY inside a helper returns only from the helper. The calling test keeps running, but it
    // is already marked as failed.
    QVERIFY(writeBytes(path(file), savedReport(m_fx->db.get(), name, QSizeF(600, 800))));
}

std::unique_ptr<CCustomReport> TestCustomReport::makeManager()
{
    auto manager = std::make_unique<CCustomReport>(m_fx->db.get(), m_fx->settings.get(), nullptr);
    // The list is already filled when this returns, because the tests read it straight away. The
    // prompts are attached afterwards, so only later commands use them.
    manager->setPrompts(&m_prompts);
    return manager;
}

QStringList TestCustomReport::shownNames(const CCustomReport &manager) const
{
    QStringList names;
    // Reads the rows in display order, which the tests compare with the order expected in the
    // folder.
    for (int row = 0; row < manager.m_pList->count(); ++row)
        names << manager.m_pList->item(row)->text();
    return names;
}

void TestCustomReport::listsReportFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("names");

    // Only the two .knr files are listed. The text file beside them must not show up.
    QTest::newRow("name order without case, text file ignored")
        << "a-b-text" << QStringList { "Report A", "Report b" };
    // None of the three files here may produce a row.
    QTest::newRow("text in a report file, a newer version, a link") << "unlisted" << QStringList();
    QTest::newRow("a report without a preview") << "no preview" << QStringList { "Bare" };
}

void TestCustomReport::listsReportFiles()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, names);

    // b.knr is written before A.knr, so the expected order cannot come from the order in which the
    // files were created.
    if (kind == QLatin1String("a-b-text")) {
        saveReport(QStringLiteral("b.knr"), QStringLiteral("Report b"));
        saveReport(QStringLiteral("A.knr"), QStringLiteral("Report A"));
        QVERIFY(writeBytes(path(QStringLiteral("notes.txt")), "some notes"));
    } else if (kind == QLatin1String("unlisted")) {
        // A file with the report suffix but plain text content.
        QVERIFY(writeBytes(path(QStringLiteral("plain.knr")), "just some text in a file\n"));
        // The row's "newer version" case: a hand-built report that must not be listed.
        QVERIFY(writeBytes(path(QStringLiteral("newer.knr")),
                           handWrittenReport(263, QStringLiteral("Newer"), QImage())));
        // The report is saved outside the database folder and only reaches the folder through a
        // symbolic link, which must not be listed even though its target is a valid report.
        const QString outside = m_fx->home->filePath(QStringLiteral("outside.knr"));
        QVERIFY(writeBytes(
            outside, savedReport(m_fx->db.get(), QStringLiteral("Linked"), QSizeF(600, 800))));
        QVERIFY(QFile::link(outside, path(QStringLiteral("link.knr"))));
    } else {
        QVERIFY(writeBytes(path(QStringLiteral("bare.knr")),
                           handWrittenReport(262, QStringLiteral("Bare"), QImage())));
    }

    auto manager = makeManager();
    QCOMPARE(shownNames(*manager), names);
    // m_files runs parallel to the list rows, one entry per shown name.
    QCOMPARE(manager->m_files.size(), names.size());
    if (kind == QLatin1String("no preview")) {
        // The fallback image must load, or comparing against a null image would prove nothing.
        const QImage noImage(m_fx->settings->imagesPath + QStringLiteral("noimage.png"));
        QVERIFY(!noImage.isNull());
        QCOMPARE(manager->m_files.at(0).preview, noImage);
        // Only the size is compared, because the label holds a pixmap made from the image.
        QCOMPARE(manager->m_pPreview->pixmap()->toImage().size(), noImage.size());
    }
    if (kind == QLatin1String("a-b-text")) {
        // The first row is selected and shows the engine's own preview.
        QCOMPARE(manager->m_pList->currentRow(), 0);
        QVERIFY(!manager->m_files.at(0).preview.isNull());
        // A.knr is the first entry even though it was written second.
        QCOMPARE(manager->m_files.at(0).path, path(QStringLiteral("A.knr")));
        QVERIFY(manager->m_pPreview->pixmap() && !manager->m_pPreview->pixmap()->isNull());
    }
}

void TestCustomReport::emptyFolderDisablesEntryCommands_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("empty folder") << true;
    QTest::newRow("no database folder") << false;
}

void TestCustomReport::emptyFolderDisablesEntryCommands()
{
    QFETCH(bool, folderExists);
    // With the folder gone, the manager lists from a path that does not exist.
    if (!folderExists)
        QVERIFY(QDir(folder()).removeRecursively());
    auto manager = makeManager();
    QCOMPARE(manager->m_pList->count(), 0);
    QVERIFY(manager->m_pList->selectedItems().isEmpty());
    // The commands that act on a selected entry must be off when there are no entries.
    for (QWidget *off :
         { (QWidget *)manager->m_pDelete, (QWidget *)manager->m_pCopy, (QWidget *)manager->m_pEdit,
           (QWidget *)manager->m_pPrint, (QWidget *)manager->m_pPDF })
        QVERIFY(!off->isEnabled());
    // New, Add and OK need no entry, so they stay on.
    for (QWidget *on :
         { (QWidget *)manager->m_pNew, (QWidget *)manager->m_pAdd, (QWidget *)manager->m_pOk })
        QVERIFY(on->isEnabled());
    // The entry commands do nothing without an entry.
    manager->OnDelete();
    // Calling the slots directly bypasses the disabled buttons, so each slot must return on its
    // own before prompting.
    manager->OnCopy();
    manager->OnPDF();
    QVERIFY(m_prompts.questions.isEmpty());
}

void TestCustomReport::newAndCopyTakeTheFirstFreeNumber_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("row");
    // With report1 and report3 present, the first free number is 2. Every row therefore expects
    // report2.knr, whichever command runs and whichever row is current.
    QTest::newRow("New") << "new" << 0;
    QTest::newRow("Copy of report1") << "copy" << 0;
    QTest::newRow("Copy of report3") << "copy" << 1;
}

void TestCustomReport::newAndCopyTakeTheFirstFreeNumber()
{
    QFETCH(QString, command);
    QFETCH(int, row);
    saveReport(QStringLiteral("report1.knr"), QStringLiteral("One"));
    saveReport(QStringLiteral("report3.knr"), QStringLiteral("Three"));
    auto manager = makeManager();
    // The current row picks the report that Copy duplicates.
    manager->m_pList->setCurrentRow(row);
    const QString second = path(QStringLiteral("report2.knr"));

    if (command == QLatin1String("new")) {
        bool sawDesigner = false;
        // First modal: the paper size dialog. It gets a title, width 8.5 and height 11, and is
        // accepted with OK.
        ModalTest::whenModal([](QWidget *modal) {
            auto *window = qobject_cast<CPaperSizeDlgWin *>(modal);
            QVERIFY(window);
            window->content()->m_pTitleEdit->setText(QStringLiteral("Fresh"));
            window->content()->m_pWidthEdit->setText(QStringLiteral("8.5"));
            window->content()->m_pHeightEdit->setText(QStringLiteral("11"));
            QTest::mouseClick(window->content()->m_pOkButton, Qt::LeftButton);
        });
        ModalTest::whenModal(
            [&sawDesigner](QWidget *modal) {
                auto *window = static_cast<CReportCreatorWin *>(modal);
                CReportPE *doc = window->content()->m_pReportPE;
                // Both fields are scaled by the same factor: 8.5 × 101.6 = 863.6 and 11 × 101.6 =
                // 1117.6, compared within 0.01 to absorb floating-point error. The designer must
                // also carry the next free file name and the typed title.
                sawDesigner = doc->fileName == QLatin1String("report2.knr")
                    && doc->reportName == QLatin1String("Fresh")
                    && qAbs(doc->currentPage->width - 863.6) < 0.01
                    && qAbs(doc->currentPage->height - 1117.6) < 0.01;
                // The designer's own OK path runs before the window is closed with reject.
                window->content()->OnOk();
                window->reject();
            },
            [](QWidget *modal) { return qobject_cast<CReportCreatorWin *>(modal) != nullptr; });
        QTest::mouseClick(manager->m_pNew, Qt::LeftButton);
        QVERIFY(sawDesigner);
    } else {
        QTest::mouseClick(manager->m_pCopy, Qt::LeftButton);
    }
    QVERIFY(QFileInfo(second).isFile());
    QCOMPARE(manager->m_files.size(), 3);
    // The new file takes index 1, between report1 and report3.
    QCOMPARE(manager->m_files.at(1).path, second);
    if (command == QLatin1String("copy")) {
        // The copy keeps the name stored in the file.
        QCOMPARE(readBytes(second), readBytes(manager->m_files.at(row == 0 ? 0 : 2).path));
    }
    // Neither command may show an error or information message.
    QVERIFY(m_prompts.messages.isEmpty());
}

void TestCustomReport::addCopiesOnlyReports()
{
    saveReport(QStringLiteral("report1.knr"), QStringLiteral("One"));
    // Outside the folder and named like a report, but its content is not one.
    const QString textFile = m_fx->home->filePath(QStringLiteral("letter.knr"));
    QVERIFY(writeBytes(textFile, "not a report"));
    auto manager = makeManager();

    // Cancelled, or a path of three characters or fewer: nothing changes.
    m_prompts.openAnswers = QStringList { QString(), QStringLiteral("/a") };
    // Each OnAdd call takes the next queued answer. The first is the null string (cancel); the
    // second is "/a", only two characters long.
    manager->OnAdd();
    manager->OnAdd();
    QCOMPARE(reportFiles(), QStringList { "report1.knr" });
    // The first recorded question carries the open dialog's title and file filter.
    QVERIFY(m_prompts.questions.at(0).startsWith(
        QStringLiteral("open: Add Report | Report files(*.knr)")));

    // A file that is no report is left alone, silently.
    m_prompts.openAnswers = QStringList { textFile };
    // The file has the report suffix but no report content, so nothing is copied and no message is
    // shown.
    manager->OnAdd();
    QCOMPARE(reportFiles(), QStringList { "report1.knr" });

    // A report already in the folder is copied under the next number.
    m_prompts.openAnswers = QStringList { path(QStringLiteral("report1.knr")) };
    // Clicking the button checks that it is connected, not just that the slot works.
    QTest::mouseClick(manager->m_pAdd, Qt::LeftButton);
    // report1 is taken, so the added file becomes report2.
    QCOMPARE(reportFiles(), (QStringList { "report1.knr", "report2.knr" }));
    QCOMPARE(readBytes(path(QStringLiteral("report2.knr"))),
             readBytes(path(QStringLiteral("report1.knr"))));
    // Both rows show "One" because the copy is byte-identical and keeps the stored name.
    QCOMPARE(shownNames(*manager), (QStringList { "One", "One" }));
    QVERIFY(m_prompts.messages.isEmpty());
}

void TestCustomReport::copyThatCannotBeWrittenIsReported()
{
    saveReport(QStringLiteral("report1.knr"), QStringLiteral("One"));
    auto manager = makeManager();
    // A folder where the new file would be written first: the write fails
    // whoever runs the test.
    QVERIFY(QDir().mkpath(path(QStringLiteral("report2.knr.000"))));
    QTest::mouseClick(manager->m_pCopy, Qt::LeftButton);
    // The failure must be reported through the prompts.
    QCOMPARE(m_prompts.messages, QStringList { "Error / Can't save report!" });
    // No partial or empty report2.knr may be left behind.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("report2.knr"))));
    // The list is not refreshed with a file that was never written.
    QCOMPARE(shownNames(*manager), QStringList { "One" });
}

void TestCustomReport::deleteAsksAndKeepsTheRow()
{
    saveReport(QStringLiteral("report1.knr"), QStringLiteral("One"));
    saveReport(QStringLiteral("report2.knr"), QStringLiteral("Two"));
    auto manager = makeManager();
    // Changing the current row must update the tracked row m_nRow.
    manager->m_pList->setCurrentRow(1);
    QCOMPARE(manager->m_nRow, 1);

    // No keeps the file.
    m_prompts.yesNoAnswers = { false };
    QTest::mouseClick(manager->m_pDelete, Qt::LeftButton);
    // The question ends with the selected report's stored name, "Two".
    QCOMPARE(m_prompts.questions,
             QStringList { "Question / Are You sure?\r\nDo You want to delete selected "
                           "item?\r\nTwo" });
    QCOMPARE(manager->m_files.size(), 2);
    QCOMPARE(manager->m_pList->currentRow(), 1);

    // Deleting the last entry selects row 0.
    m_prompts.yesNoAnswers = { true };
    QTest::mouseClick(manager->m_pDelete, Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("report2.knr"))));
    QCOMPARE(shownNames(*manager), QStringList { "One" });
    QCOMPARE(manager->m_pList->currentRow(), 0);
    QCOMPARE(manager->m_nRow, 0);
    // One entry remains, so the entry commands stay enabled.
    QVERIFY(manager->m_pEdit->isEnabled());
}

void TestCustomReport::setCurentToPathSelectsKnownPathsOnly()
{
    saveReport(QStringLiteral("a.knr"), QStringLiteral("A"));
    saveReport(QStringLiteral("b.knr"), QStringLiteral("B"));
    auto manager = makeManager();
    // b.knr is the second entry in name order, so it is row 1.
    manager->setCurentToPath(path(QStringLiteral("b.knr")));
    QCOMPARE(manager->m_pList->currentRow(), 1);
    // An unknown path leaves both the list's current row and m_nRow unchanged.
    manager->setCurentToPath(path(QStringLiteral("missing.knr")));
    QCOMPARE(manager->m_pList->currentRow(), 1);
    QCOMPARE(manager->m_nRow, 1);
}

void TestCustomReport::editOpensTheDesignerOnTheFile()
{
    saveReport(QStringLiteral("mine.knr"), QStringLiteral("Mine"));
    auto manager = makeManager();
    QString seen;
    // Every modal is rejected so the click returns. Only the designer window is inspected.
    ModalTest::whenModal([&seen](QWidget *modal) {
        if (auto *window = qobject_cast<CReportCreatorWin *>(modal)) {
            CReportPE *doc = window->content()->m_pReportPE;
            seen = doc->reportName + QLatin1Char('|') + doc->fileName + QLatin1Char('|')
                + QString::number(doc->currentPage->items.size());
        }
        static_cast<QDialog *>(modal)->reject();
    });
    QTest::mouseClick(manager->m_pEdit, Qt::LeftButton);
    // The designer gets the stored name, the bare file name without its folder, and the single
    // item that the engine-saved fixture report holds on its page.
    QCOMPARE(seen, QStringLiteral("Mine|mine.knr|1"));
}

// A report whose body does not read must not open: the designer's save
// would write the half-read document over the file.
void TestCustomReport::editOfDamagedReportOpensNothing()
{
    // Seven 0xff bytes make up the body. The header is still readable, which is why the report is
    // listed by name.
    const QByteArray damaged
        = handWrittenReport(262, QStringLiteral("Damaged"), QImage(), QByteArray(7, '\xff'));
    QVERIFY(writeBytes(path(QStringLiteral("damaged.knr")), damaged));
    auto manager = makeManager();
    QCOMPARE(shownNames(*manager), QStringList { "Damaged" });
    bool opened = false;
    ModalTest::whenModal([&opened](QWidget *modal) {
        opened = true;
        static_cast<QDialog *>(modal)->reject();
    });
    manager->OnEdit();
    // Gives a modal window that is queued rather than opened at once the chance to appear.
    QTest::qWait(50);
    QVERIFY(!opened);
    // The damaged file must come through byte for byte.
    QCOMPARE(readBytes(path(QStringLiteral("damaged.knr"))), damaged);
}

// Opening a report and closing it as it was must not ask to save it.
void TestCustomReport::editClosedUnchangedAsksNothing()
{
    saveReport(QStringLiteral("mine.knr"), QStringLiteral("Mine"));
    const QByteArray before = readBytes(path(QStringLiteral("mine.knr")));
    auto manager = makeManager();
    bool opened = false;
    // The fixture helper clicks Edit, closes the designer unchanged, and returns the questions
    // asked along the way. It sets opened when the designer appeared.
    const QStringList asked
        = ReportFileFixture::questionsOnClosingUnchanged(manager->m_pEdit, &opened);
    QVERIFY(opened);
    // On failure, the message lists every question that was asked.
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('|'))));
    // Closing without changes must not rewrite the file.
    QCOMPARE(readBytes(path(QStringLiteral("mine.knr"))), before);
}

// The seven command buttons wear the dialog's button sheet, and the
// frameless window draws an edge of its own so that it stands apart from
// the white preview behind it.
void TestCustomReport::commandButtonsStyledAndWindowFramed()
{
    auto manager = makeManager();
    // The window must be shown and exposed before grab can render its real frame.
    manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(manager.get()));
    const CAppStyle *style = m_fx->settings->style;
    QVERIFY(style);
    const QList<AweasomePushButton *> buttons = manager->findChildren<AweasomePushButton *>();
    // Exactly seven AweasomePushButton children are expected. Another button of that type would
    // break this count.
    QCOMPARE(buttons.size(), 7);
    const QString sheet = FieldSheets::widgetSheet(style, WtButton);
    for (const AweasomePushButton *button : buttons)
        QVERIFY2(button->styleSheet().startsWith(sheet), qPrintable(button->text()));

    const QImage shot = manager->grab().toImage();
    // The edge colour is the grey 0x777777 passed through the style's updateColor.
    const QColor edge = style->updateColor(QColor(0x77, 0x77, 0x77));
    const QColor inside = shot.pixelColor(370, 300); // between the list and the preview
    // An interior pixel that differs from the edge shows that the edge colour does not just come
    // from a uniform background.
    QVERIFY(inside != edge);
    // The probes sit on the top-left corner, the middle of the left and right edges, and the
    // bottom and top rows, one pixel in from the outside.
    for (const QPoint &point : { QPoint(0, 0), QPoint(0, 300), QPoint(shot.width() - 1, 300),
                                 QPoint(300, shot.height() - 1), QPoint(300, 0) })
        QVERIFY2(shot.pixelColor(point) == edge,
                 qPrintable(QStringLiteral("%1,%2: %3")
                                .arg(point.x())
                                .arg(point.y())
                                .arg(shot.pixelColor(point).name())));
}

QTEST_MAIN(TestCustomReport)
#include "tst_customreport.moc"
