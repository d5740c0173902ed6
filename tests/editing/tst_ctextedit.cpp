#include "boxanswers.h"
#include "ctextedit.h"
#include "diskdatabase.h"
#include "itemhtml.h"
#include "linkopener.h"
#include "opendatabase.h"
#include "openedurls.h"
#include "scriptedprompts.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextBlock>
#include <QtTest>

#include <memory>

using namespace DiskDatabase;

namespace {

// The editor with its drop handler reachable: a drop sent as an event is
// not delivered outside a real drag.
struct Droppable : CTextEdit
{
    using CTextEdit::CTextEdit;
    using CTextEdit::dropEvent;
};

// The cast is valid only because editor() always makes a Droppable. The point (5, 5) does not
// place the links; they follow the cursor's line.
void dropUrls(CTextEdit *target, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<Droppable *>(target)->dropEvent(&drop);
}

// The item preview's rule for attached files: "custom-files:///" stands for
// the encoded address of the database's custom-files folder.
QString resolveLink(const QString &link, const QString &customFolder)
{
    QString address = link;
    address.replace(QStringLiteral("custom-files:///"),
                    QString::fromUtf8(QUrl::fromLocalFile(customFolder).toEncoded()));
    return QUrl::fromEncoded(address.toUtf8()).toLocalFile();
}

} // namespace

class tst_CTextEdit : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    QString dbPath;
    QString customFolder;
    // Passed by address to every editor made; the editor reads it and clears it on a key release,
    // as massEditMarking shows.
    bool commandKey = false;

    // Writes the file under outside/, away from the database's folder, with its name appended to
    // the bytes, so "a.pdf" holds "contenta.pdf" and each copy can be told apart.
    QString source(const QString &name, const QByteArray &bytes = "content")
    {
        const QString path = home->filePath(QStringLiteral("outside/") + name);
        TestSupport::writeFile(path, bytes + name.toUtf8());
        return path;
    }
    // Starts from two lines with the cursor at 3, inside "first line", so dropped links show up
    // between the two lines. The editor is returned as its base type but is always a Droppable,
    // which dropUrls relies on.
    std::unique_ptr<CTextEdit> editor()
    {
        std::unique_ptr<CTextEdit> made = std::make_unique<Droppable>(
            &commandKey, QStringLiteral("CEntryDlg"), nullptr, db.get());
        made->setPlainText(QStringLiteral("first line\nsecond"));
        QTextCursor cursor = made->textCursor();
        cursor.setPosition(3);
        made->setTextCursor(cursor);
        return made;
    }

private slots:
    void init()
    {
        QVERIFY(openStore());
        db = newDatabase();
        addHeader(*db);
        // The expected custom-files folder below is x/coins, so the part of the file name from its
        // first dot on is not part of the folder name; folderIsTheImageFolders checks this.
        dbPath = home->filePath(QStringLiteral("x/coins.2019.skn"));
        QVERIFY(saveAsOpen(*db, dbPath));
        customFolder = home->filePath(QStringLiteral("x/coins/custom-files/"));
        // Reset because massEditMarking sets it.
        commandKey = false;
    }
    void cleanup() { close(); }

    void folderIsTheImageFolders() { QCOMPARE(editor()->customFilesFolder(), customFolder); }

    void copyPutsLinksAtEndOfLine()
    {
        // Copying without asking: no box at all, and the links appear in drop order, each on its
        // own line.
        settings->copyFilesChoice = 1;
        auto text = editor();
        BoxAnswers boxes;
        dropUrls(text.get(),
                 { QUrl::fromLocalFile(source(QStringLiteral("a.pdf"))),
                   QUrl::fromLocalFile(source(QStringLiteral("b.txt"))) });
        QCOMPARE(text->toPlainText(),
                 QStringLiteral("first line\ncustom-files:///a.pdf\n"
                                "custom-files:///b.txt\nsecond"));
        QCOMPARE(TestSupport::readFile(customFolder + QStringLiteral("a.pdf")),
                 QByteArray("contenta.pdf"));
        QVERIFY(QFile::exists(customFolder + QStringLiteral("b.txt")));
        QVERIFY(boxes.boxes.isEmpty());
    }

    void namesAreEncodedAndResolve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("link");
        // Space, '#', '%' and '?' are percent-encoded in the link, so it still resolves back to
        // the copied file.
        QTest::newRow("space") << "My Notes.pdf"
                               << "custom-files:///My%20Notes.pdf";
        QTest::newRow("hash") << "list #2.pdf"
                              << "custom-files:///list%20%232.pdf";
        QTest::newRow("percent") << "100%.txt"
                                 << "custom-files:///100%25.txt";
        QTest::newRow("question mark") << "why?.txt"
                                       << "custom-files:///why%3F.txt";
    }

    void namesAreEncodedAndResolve()
    {
        QFETCH(QString, name);
        QFETCH(QString, link);
        settings->copyFilesChoice = 1;
        auto text = editor();
        const QString path = source(name);
        dropUrls(text.get(), { QUrl::fromLocalFile(path) });
        // Block 1 is the line right after "first line", where the one link goes.
        const QString line = text->document()->findBlockByNumber(1).text();
        QCOMPARE(line, link);
        const QString resolved = resolveLink(line, customFolder);
        QCOMPARE(resolved, customFolder + name);
        QCOMPARE(TestSupport::readFile(resolved), TestSupport::readFile(path));
    }

    void shortcutLinksInPlaceWithoutAsking()
    {
        settings->copyFilesChoice = 2;
        auto text = editor();
        BoxAnswers boxes;
        const QString path = source(QStringLiteral("My Notes#1.pdf"));
        dropUrls(text.get(), { QUrl::fromLocalFile(path) });
        const QString line = text->document()->findBlockByNumber(1).text();
        QCOMPARE(line,
                 QStringLiteral("file:///")
                     + QString::fromUtf8(QUrl::toPercentEncoding(path, "/")));
        QVERIFY(line.startsWith(QStringLiteral("file:////")));
        QCOMPARE(QUrl::fromEncoded(line.mid(8).prepend(QStringLiteral("file://")).toUtf8())
                     .toLocalFile(),
                 path);
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(!QFile::exists(customFolder + QStringLiteral("My Notes#1.pdf")));
    }

    // The link to a file left where it lies keeps its address in the item
    // preview, shows the file's name, and opens that file once the user says
    // yes to its path (it lies outside the database's folder).
    void fileLinkedInPlaceOpensFromThePreview()
    {
        settings->copyFilesChoice = 2;
        auto text = editor();
        const QString path = source(QStringLiteral("My Notes#1.pdf"));
        dropUrls(text.get(), { QUrl::fromLocalFile(path) });
        const QString html = ItemHtml::textToHtml(text->toPlainText(), db.get());
        const QRegularExpressionMatch link
            = QRegularExpression(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>")).match(html);
        QVERIFY2(link.hasMatch(), qPrintable(html));
        QCOMPARE(link.captured(2), QStringLiteral("[My Notes#1.pdf]"));

        // Afterwards opened.urls is checked to hold only the dropped file.
        OpenedUrls opened({ QStringLiteral("file") });
        ScriptedPrompts prompts;
        prompts.confirmAnswer = true;
        // The database's folder; the dropped file lies under outside/, so opening it asks once,
        // and the question ends with the file's path.
        const QString folder = QFileInfo(dbPath).absolutePath() + QStringLiteral("/coins");
        QVERIFY(LinkOpener::openLink(QUrl(link.captured(1), QUrl::TolerantMode), folder, &prompts));
        QCOMPARE(prompts.confirmQuestions.size(), 1);
        QVERIFY2(prompts.confirmQuestions.first().endsWith(QLatin1Char('\n') + path),
                 qPrintable(prompts.confirmQuestions.first()));
        QCOMPARE(opened.urls, QList<QUrl>({ QUrl::fromLocalFile(path) }));
    }

    void doNotAskAgainCopiesTheRest()
    {
        settings->copyFilesChoice = 0;
        auto text = editor();
        BoxAnswers boxes;
        // The box's check is ticked and "Copy" chosen, so the answer covers both files of the
        // first drop, sets the choice to 1, and the later drop of c.pdf copies without a second
        // box: three files in all.
        boxes.tick = true;
        boxes.answers = QStringList { QStringLiteral("Copy") };
        dropUrls(text.get(),
                 { QUrl::fromLocalFile(source(QStringLiteral("a.pdf"))),
                   QUrl::fromLocalFile(source(QStringLiteral("b.pdf"))) });
        dropUrls(text.get(), { QUrl::fromLocalFile(source(QStringLiteral("c.pdf"))) });
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(settings->copyFilesChoice, qint8(1));
        QVERIFY(text->toPlainText().contains(QStringLiteral("custom-files:///c.pdf")));
        QCOMPARE(QDir(customFolder).entryList(QDir::Files).size(), 3);
        // Only the settings object changed; the file is written when the
        // settings are saved.
        CAppSettings reread;
        // A settings object built now still reads 0.
        QCOMPARE(reread.copyFilesChoice, qint8(0));
    }

    void closingTheQuestionStopsTheDrop()
    {
        settings->copyFilesChoice = 0;
        auto text = editor();
        BoxAnswers boxes;
        // one.pdf is answered "Shortcut"; the empty answer closes the box asked for two.pdf. That
        // stops the drop, so three.pdf is never asked about and only the first file is linked.
        boxes.answers = QStringList { QStringLiteral("Shortcut"), QString() };
        const QString first = source(QStringLiteral("one.pdf"));
        dropUrls(text.get(),
                 { QUrl::fromLocalFile(first),
                   QUrl::fromLocalFile(source(QStringLiteral("two.pdf"))),
                   QUrl::fromLocalFile(source(QStringLiteral("three.pdf"))) });
        QCOMPARE(boxes.boxes.size(), 2);
        QCOMPARE(text->toPlainText(),
                 QStringLiteral("first line\n") + CTextEdit::linkedLink(first)
                     + QStringLiteral("\nsecond"));
    }

    void existingNameIsNotReplaced()
    {
        settings->copyFilesChoice = 1;
        // An existing a.pdf stays as it is: the box names it, no link to it is added, and b.pdf is
        // still copied and linked.
        QVERIFY(TestSupport::writeFile(customFolder + QStringLiteral("a.pdf"), "older"));
        auto text = editor();
        BoxAnswers boxes;
        dropUrls(text.get(),
                 { QUrl::fromLocalFile(source(QStringLiteral("a.pdf"))),
                   QUrl::fromLocalFile(source(QStringLiteral("b.pdf"))) });
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("File already exist")));
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("\"a.pdf\"")));
        QCOMPARE(TestSupport::readFile(customFolder + QStringLiteral("a.pdf")),
                 QByteArray("older"));
        QCOMPARE(text->toPlainText(), QStringLiteral("first line\ncustom-files:///b.pdf\nsecond"));
    }

    // A failed copy used to insert a link to a file that was never made.
    void failedCopyInsertsNoLink()
    {
        settings->copyFilesChoice = 1;
        auto text = editor();
        BoxAnswers boxes;
        // A folder under a file's name cannot be copied, whatever the rights
        // of the user running the test.
        const QString unreadable
            = QFileInfo(source(QStringLiteral("fine.pdf"))).absolutePath() + "/locked.pdf";
        QVERIFY(QDir().mkpath(unreadable));
        // The folder fails to copy and is reported by name, while fine.pdf after it is still
        // copied and linked.
        dropUrls(text.get(),
                 { QUrl::fromLocalFile(unreadable),
                   QUrl::fromLocalFile(source(QStringLiteral("fine.pdf"))) });
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("locked.pdf")));
        QCOMPARE(text->toPlainText(),
                 QStringLiteral("first line\ncustom-files:///fine.pdf\nsecond"));
        QVERIFY(!QFile::exists(customFolder + QStringLiteral("locked.pdf")));
    }

    void urlThatIsNotAFileGivesNothing()
    {
        settings->copyFilesChoice = 0;
        auto text = editor();
        BoxAnswers boxes;
        // A web address is neither asked about nor linked, even with the choice set to ask.
        dropUrls(text.get(), { QUrl(QStringLiteral("https://example.test/a.pdf")) });
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(text->toPlainText(), QStringLiteral("first line\nsecond"));
    }

    void massEditMarking()
    {
        auto text = editor();
        text->resize(300, 100);
        text->show();
        text->setProperty("isMassEdit", QStringLiteral("true"));
        text->setPlainText(QStringLiteral("grey words here"));
        // ready() is called after the text is set; from then on a click on a mass-edit editor
        // appends "|edited".
        text->ready();
        QCOMPARE(text->property("isMassEdit").toString(), QStringLiteral("true"));
        QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
        QCOMPARE(text->property("isMassEdit").toString(), QStringLiteral("true|edited"));
        commandKey = true;
        // With the command key flag set, a click takes "|edited" back off.
        QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 8));
        QCOMPARE(text->property("isMassEdit").toString(), QStringLiteral("true"));
        // Releasing a key clears the form's flag.
        QTest::keyRelease(text.get(), Qt::Key_Control);
        QVERIFY(!commandKey);
        // Backspace edits the text, so the mark comes back.
        QTest::keyClick(text.get(), Qt::Key_Backspace);
        QCOMPARE(text->property("isMassEdit").toString(), QStringLiteral("true|edited"));
        // Outside a mass edit nothing is marked.
        text->setProperty("isMassEdit", QStringLiteral("false"));
        QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
        QCOMPARE(text->property("isMassEdit").toString(), QStringLiteral("false"));
    }

    // Typing and pasting stop at the length the write-back keeps; a longer
    // text the program put in (an import, an older file) stays whole and
    // can be shortened but not lengthened.
    void lengthLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("result");
        // Limit 5: typing "xyz" after "abc" keeps only "xy", and pasting "123456" keeps "12".
        QTest::newRow("typing stops") << 5 << "abc" << false << "xyz" << "" << "abcxy";
        QTest::newRow("paste cut") << 5 << "abc" << false << "" << "123456" << "abc12";
        // The whole of "abcde" is selected, so the paste replaces it with the first five pasted
        // characters.
        QTest::newRow("paste over selection") << 5 << "abcde" << true << "" << "123456" << "12345";
        // Return inserts one newline, reaching 5 with "abcd\n", so the following 'x' is refused.
        QTest::newRow("line break counts") << 5 << "abcd" << false << "\rx" << "" << "abcd\n";
        // A six-character text over a limit of 3 is kept whole, while both typing and pasting add
        // nothing.
        QTest::newRow("longer text kept") << 3 << "abcdef" << false << "x" << "yz" << "abcdef";
        // A limit of 0 sets no limit.
        QTest::newRow("no limit") << 0 << "abc" << false << "de" << "fgh" << "abcdefgh";
    }
    void lengthLimit()
    {
        QFETCH(int, limit);
        QFETCH(QString, start);
        QFETCH(bool, selectAll);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, result);
        auto text = editor();
        text->setMaxLength(limit);
        text->setPlainText(start);
        text->show();
        QTextCursor cursor = text->textCursor();
        cursor.movePosition(QTextCursor::End);
        // The anchor stays at the end and the cursor moves to the start, selecting the whole text.
        if (selectAll)
            cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        for (const QChar c : typed) {
            if (c == QLatin1Char('\r'))
                QTest::keyClick(text.get(), Qt::Key_Return);
            else
                QTest::keyClick(text.get(), c.toLatin1());
        }
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(text.get(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(text->toPlainText(), result);
        // Shortening a text past the limit still works.
        QTest::keyClick(text.get(), Qt::Key_Backspace);
        // Backspace removes one character even past the limit, such as "abcdef" to "abcde".
        QCOMPARE(text->toPlainText(), result.left(result.size() - 1));
    }
};

QTEST_MAIN(tst_CTextEdit)

#include "tst_ctextedit.moc"
