/*
 * Drives CsvCommands' export and import through the real options dialog, with a recording lambda
 * in place of the file dialog that returns a preset answer. Each case opens a database whose only
 * column is the string "title". It then queues a zero-delay timer that finds the modal options
 * window, sets the delimiter and clicks a button, and calls a run method that blocks in that
 * dialog until the click. Afterwards the chooser's captions and filters, the written bytes and the
 * prompts' messages are compared, so pressWhenShown must always come before the run call it
 * serves.
 */
#include "csvcommands.h"

#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "ccsvtransferdlg.h"
#include "ccsvtransferdlgwin.h"
#include "cdatafile.h"
#include "opendatabase.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using TestSupport::readFile;
using TestSupport::writeFile;
using C = CDataFile;

// The export and import commands driven through their options dialog, with
// the file name given in place of the file dialog.
class TestCsvCommandsUi : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    ScriptedPrompts prompts;
    QStringList chooserCalls;
    QString answer;

    // Presses the options dialog's button once it is shown.
    void pressWhenShown(const QString &buttonText, int delimiterIndex = 0)
    {
        // A zero-delay shot only fires once an event loop runs, here the modal loop of the options
        // dialog; a failing QVERIFY inside only leaves the lambda, not the test.
        QTimer::singleShot(0, this, [buttonText, delimiterIndex] {
            auto *win = qobject_cast<CCSVTransferDlgWin *>(QApplication::activeModalWidget());
            QVERIFY(win);
            // The delimiter is set before the button is pressed so that the command reads it when
            // the dialog closes.
            win->content()->delimiterBox()->setCurrentIndex(delimiterIndex);
            for (QPushButton *button : win->content()->findChildren<QPushButton *>()) {
                if (button->text() == buttonText)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
    }

    // Records "caption | filter" on each call and returns answer as read at that moment, so a case
    // sets answer before running; parent and start folder are ignored.
    CsvCommands::FileChooser chooser()
    {
        return [this](QWidget *, const QString &caption, const QString &, const QString &filter) {
            chooserCalls.append(caption + QStringLiteral(" | ") + filter);
            return answer;
        };
    }

    // Each title becomes one record laid out by the database, with the title in field 0.
    void addTitles(const QStringList &titles)
    {
        for (const QString &title : titles) {
            auto *record = new C::slinedata;
            db->construcDataLine(record);
            record->setStringValue(0, title, C::TypeString, QStringLiteral("title"));
            QVERIFY(db->doc.lines.append(record));
        }
    }

private slots:
    void init()
    {
        QVERIFY(open());
        prompts = ScriptedPrompts();
        settings->setPrompts(&prompts);
        chooserCalls.clear();
        C::sdtype def;
        def.type = C::TypeString;
        def.id = QStringLiteral("title");
        def.title = QStringLiteral("Title");
        db->doc.docHeader.append(def);
        // The default line is rebuilt after the header grows, so that it has a field for the new
        // "title" column.
        CDataFile::freeFields(db->doc.defLine->getFields()); // clearFields does not free them
        db->doc.defLine->clearFields();
        db->construcDataLine(db->doc.defLine);
    }
    void cleanup() { close(); }

    void exportAllAsksOptionsThenFile()
    {
        addTitles({ QStringLiteral("one") });
        // No extension here, and the file read back ends in ".csv", so the export adds one. Its
        // output is the ids row, the titles row, then one quoted line per item, each ended by
        // CRLF.
        answer = home->filePath(QStringLiteral("all"));
        CsvCommands commands(db.get(), &prompts);
        commands.setSaveFileChooser(chooser());
        pressWhenShown(QStringLiteral("Ok"), 1);
        commands.runExportAll(nullptr, settings.get());
        QCOMPARE(chooserCalls,
                 QStringList {
                     QStringLiteral("Export to file | CSV Files (*.csv);;Text files(*.txt)") });
        QCOMPARE(readFile(answer + QStringLiteral(".csv")),
                 QByteArray("\"title\"\r\n\"Title\"\r\n\"one\"\r\n"));
    }

    // Cancelling the options dialog must stop both commands before any file is asked for or any
    // message shown; runImport then returns false.
    void cancelledOptionsAskNoFile()
    {
        CsvCommands commands(db.get(), &prompts);
        commands.setSaveFileChooser(chooser());
        commands.setOpenFileChooser(chooser());
        pressWhenShown(QStringLiteral("Cancel"));
        commands.runExportAll(nullptr, settings.get());
        pressWhenShown(QStringLiteral("Cancel"));
        QVERIFY(!commands.runImport(nullptr, settings.get()));
        QVERIFY(chooserCalls.isEmpty());
        QVERIFY(prompts.messages.isEmpty());
    }

    void exportSelectedRowsOfTheGrid_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QByteArray>("items");
        // Only grid row 1 is selected, giving "two"; with visible set every row is written in grid
        // order.
        QTest::newRow("selected") << false << QByteArray("\"two\"\r\n");
        QTest::newRow("visible") << true << QByteArray("\"three\"\r\n\"two\"\r\n\"one\"\r\n");
    }
    void exportSelectedRowsOfTheGrid()
    {
        QFETCH(bool, visible);
        QFETCH(QByteArray, items);
        addTitles({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
        QTableWidget grid(3, 1);
        for (int row = 0; row < 3; ++row) {
            auto *item = new QTableWidgetItem;
            item->setData(Qt::UserRole, int(db->doc.lines.at(2 - row)->id));
            grid.setItem(row, 0, item);
        }
        grid.item(1, 0)->setSelected(true);
        // This name already has an extension and is read back unchanged.
        answer = home->filePath(QStringLiteral("sel.txt"));
        CsvCommands commands(db.get(), &prompts);
        commands.setSaveFileChooser(chooser());
        pressWhenShown(QStringLiteral("Ok"));
        commands.runExportRows(nullptr, settings.get(), &grid, visible);
        QCOMPARE(chooserCalls,
                 QStringList { QStringLiteral("Export to .CSV | CSV Files (*.csv)") });
        QCOMPARE(readFile(answer), QByteArray("\"title\"\r\n\"Title\"\r\n") + items);
    }

    void importThroughTheDialog()
    {
        answer = home->filePath(QStringLiteral("in.csv"));
        // The first two lines are the ids and titles rows, laid out like the export's, which
        // leaves two items to import.
        QVERIFY(writeFile(answer, "title;x\r\nTitle;X\r\nalpha;1\r\nbeta;2\r\n"));
        CsvCommands commands(db.get(), &prompts);
        commands.setOpenFileChooser(chooser());
        pressWhenShown(QStringLiteral("Ok")); // "Auto" finds the semicolon
        QVERIFY(commands.runImport(nullptr, settings.get()));
        QCOMPARE(chooserCalls,
                 QStringList {
                     QStringLiteral("Import from file | CSV Files (*.csv);;Text files(*.txt)") });
        QCOMPARE(db->doc.lines.size(), 2);
        QCOMPARE(db->doc.lines.at(1)->getStringValue(0, C::TypeString, QString()),
                 QStringLiteral("beta"));
        QCOMPARE(prompts.messages,
                 QStringList { QStringLiteral("Import / 2 items successfully imported") });
    }
};

QTEST_MAIN(TestCsvCommandsUi)
#include "tst_csvcommandsui.moc"
