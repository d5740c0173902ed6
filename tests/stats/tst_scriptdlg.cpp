/*
 * Drives the script editor window over a fixture with one field per type 0 to 16, ids t0 to t16
 * and titles Feld 0 to Feld 16. It edits a CSDLItem whose kind picks the formula layout (13) or
 * the script layout with Run and a console (14). init fixes the dialog's static clock at 12:34:56
 * and its run limit, and cleanup restores both, since those statics outlive each window. The tests
 * cover list rows, what double clicks insert, Run's console lines, that only OK writes the item,
 * the fixed window size, centring and dragging.
 */
#include "../widgets/modalhelpers.h"
#include "aweasomelistwidget.h"
#include "aweasomeplaintextedit.h"
#include "checkuserwaits.h"
#include "cinterfacescriptdb.h"
#include "cscriptdlg.h"
#include "cscriptdlgwin.h"
#include "csdlitem.h"
#include "dialoghostwindow.h"
#include "scriptwatchdog.h"
#include "statsfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The statistics script editor over a database with a field of every type:
// its lists, what a double click inserts, Run and its console, OK and
// Cancel, the window and its place.
class TestScriptDlg : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StatsDb> m_db;
    std::unique_ptr<CSDLItem> m_item;

    // Sets the item's kind and starting script before the window is built on it; the window gets
    // pointers to the fixture and the item.
    std::unique_ptr<CScriptDlgWin> editor(int kind, const QString &script = QString())
    {
        m_item->kind = kind;
        m_item->script = script;
        auto win = std::make_unique<CScriptDlgWin>(&m_db->db, &m_db->settings, m_item.get());
        win->show();
        return win;
    }

    // With references set, returns each row's Qt::UserRole text, the name a double click inserts,
    // instead of the shown title.
    static QStringList rows(const QListWidget *list, bool references = false)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << (references ? list->item(i)->data(Qt::UserRole).toString()
                               : list->item(i)->text());
        return out;
    }

    // Returns the first row whose text matches exactly, or null.
    static QListWidgetItem *row(const QListWidget *list, const QString &text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == text)
                return list->item(i);
        return nullptr;
    }

    // A single click first selects the row, then a double click at its centre on the viewport
    // inserts it; scrolling first keeps that centre in view.
    static void doubleClick(QListWidget *list, QListWidgetItem *item)
    {
        QVERIFY(item);
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase() { TestSupport::checkUserWaits(); }
    void init()
    {
        m_db = std::make_unique<StatsDb>();
        // Each type 0 to 16 gets id t<type> and title Feld <type>, so the lists show which types
        // each kind admits.
        for (int type = 0; type <= 16; ++type)
            m_db->addField(type, QStringLiteral("t%1").arg(type)).title
                = QStringLiteral("Feld %1").arg(type);
        m_item = std::make_unique<CSDLItem>(nullptr);
        // A fixed clock makes every console line start with 12:34:56.
        CScriptDlg::clock = [] { return QTime(12, 34, 56); };
        CScriptDlg::runTimeoutMs = CInterfaceScriptDB::defaultScriptTimeoutMs;
    }
    void cleanup()
    {
        CScriptDlg::clock = [] { return QTime::currentTime(); };
        CScriptDlg::runTimeoutMs = CInterfaceScriptDB::defaultScriptTimeoutMs;
        m_item.reset();
        m_db.reset();
    }

    void lists_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("references");
        QTest::addColumn<bool>("databaseRows");
        // The formula kind lists types 0, 1, 2, 3, 7 and 10, then a blank separator, Total and
        // Item ID; the script kind adds type 8 and drops Item ID.
        QTest::newRow("formula") << 13
                                 << QStringList { "Feld 0", "Feld 1", "Feld 2", "Feld 3", "Feld 7",
                                                  "Feld 10", "", "Total", "Item ID" }
                                 << QStringList { "f_t0", "f_t1", "f_t2", "f_t3", "f_t7",
                                                  "f_t10", "", "db_total", "item_id" }
                                 << false;
        QTest::newRow("script") << 14
                                << QStringList { "Feld 0", "Feld 1", "Feld 2", "Feld 3", "Feld 7",
                                                 "Feld 8", "Feld 10", "", "Total" }
                                << QStringList { "f_t0", "f_t1", "f_t2", "f_t3", "f_t7", "f_t8",
                                                 "f_t10", "", "db_total" }
                                << true;
    }

    void lists()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, references);
        QFETCH(bool, databaseRows);
        auto win = editor(kind);
        CScriptDlg *dlg = win->content();
        QCOMPARE(rows(dlg->fieldsList()), fields);
        QCOMPARE(rows(dlg->fieldsList(), true), references);
        const QStringList functions = rows(dlg->functionsList());
        // Both kinds start with five operators and a blank row and end with a blank row and three
        // Math constants.
        QCOMPARE(functions.mid(0, 6), QStringList({ "+", "-", "*", "/", "%", "" }));
        QCOMPARE(functions.contains(QStringLiteral("DB.outRes()")), databaseRows);
        // Only the script kind has the four database rows right after the operators.
        if (databaseRows)
            QCOMPARE(functions.mid(6, 4), QStringList({ "DB.getItemNumber(,)",
                                                        "DB.getItemString(,)", "DB.outRes()",
                                                        "" }));
        QCOMPARE(functions.mid(functions.size() - 4),
                 QStringList({ "", "Math.E", "Math.PI", "Math.SQRT2" }));
    }

    void doubleClicks()
    {
        auto win = editor(14, QStringLiteral("a"));
        CScriptDlg *dlg = win->content();
        // The cursor goes to the end, so each insertion appends to "a".
        dlg->editor()->moveCursor(QTextCursor::End);
        // Row 7 of the script kind's Fields list is the blank separator, which inserts nothing.
        doubleClick(dlg->fieldsList(), dlg->fieldsList()->item(7));
        QCOMPARE(dlg->editor()->toPlainText(), QStringLiteral("a"));
        doubleClick(dlg->functionsList(), row(dlg->functionsList(), QStringLiteral("Math.max(,)")));
        QCOMPARE(dlg->editor()->toPlainText(), QStringLiteral("aMath.max(,)"));
        doubleClick(dlg->fieldsList(), row(dlg->fieldsList(), QStringLiteral("Feld 3")));
        QCOMPARE(dlg->editor()->toPlainText(), QStringLiteral("aMath.max(,)f_t3"));
        // Row 5 of Functions is the blank row after the operators, which also inserts nothing.
        doubleClick(dlg->functionsList(), dlg->functionsList()->item(5));
        QCOMPARE(dlg->editor()->toPlainText(), QStringLiteral("aMath.max(,)f_t3"));
        QTest::mouseClick(dlg->clearButton(), Qt::LeftButton);
        QVERIFY(dlg->editor()->toPlainText().isEmpty());
    }

    void run_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("line");
        // 7 / 2 prints 3.5, a script without outRes prints 0, an error prints its message, and the
        // endless loop prints the watchdog's stop message for 300 ms.
        QTest::newRow("seven halves") << "DB.outRes(7 / 2);" << 1 << "12:34:56 -> out value: 3.5";
        QTest::newRow("empty") << "" << 1 << "12:34:56 -> out value: 0";
        QTest::newRow("no outRes, twice") << "var a = 5; a * 2;" << 2
                                          << "12:34:56 -> out value: 0";
        QTest::newRow("undefined name")
            << "DB.outRes(nothingHere + 1);" << 1
            << "12:34:56 -> out value: ReferenceError: nothingHere is not defined";
        QTest::newRow("endless loop")
            << "while (true) {}" << 1
            << "12:34:56 -> out value: Error: " + ScriptWatchdog::stoppedMessage(300);
    }

    void run()
    {
        QFETCH(QString, script);
        QFETCH(int, runs);
        QFETCH(QString, line);
        // The 300 ms limit keeps the endless-loop row short and matches its expected message.
        CScriptDlg::runTimeoutMs = 300;
        auto win = editor(14, QStringLiteral("DB.outRes(1);"));
        CScriptDlg *dlg = win->content();
        dlg->editor()->setPlainText(script);
        // Each click returns once its run ended, an endless one stopped by
        // the short limit.
        for (int i = 0; i < runs; ++i)
            QTest::mouseClick(dlg->runButton(), Qt::LeftButton);
        QStringList expected;
        for (int i = 0; i < runs; ++i)
            expected << line;
        // Each run adds one line, so two runs give two equal lines.
        QCOMPARE(dlg->console()->toPlainText().split(QLatin1Char('\n')), expected);
        // Run uses the editor's text but never stores it in the item.
        QCOMPARE(m_item->script, QStringLiteral("DB.outRes(1);"));
    }

    // Run reads the database while its wait serves the window's events; a
    // clear or an open of another file that those events ask for meanwhile is
    // refused, so that the console shows a result of the one database.
    void runHoldsTheDatabase()
    {
        // A fresh twelve-item fixture from HeldRun replaces the one from init; the window is built
        // afterwards, so it reads this one.
        m_db = std::make_unique<StatsDb>();
        HeldRun::fill(*m_db);
        const QString other = m_db->home.filePath(QStringLiteral("other.skn"));
        QVERIFY(HeldRun::writeOther(other));
        auto win = editor(14, HeldRun::script());
        CScriptDlg *dlg = win->content();
        int tried = 0;
        bool cleared = true;
        int loaded = 0;
        // At 300 ms, inside the script's 800 ms busy wait, the events the run serves fire this,
        // which tries to clear the database and load the three-item file.
        QTimer::singleShot(300, [&] {
            ++tried;
            cleared = m_db->db.clearDoc();
            loaded = m_db->db.loadFromFile(other);
        });
        QTest::mouseClick(dlg->runButton(), Qt::LeftButton);
        QCOMPARE(tried, 1);
        QVERIFY(!cleared);
        // While the run holds the database, clearDoc answers false and loadFromFile -2.
        QCOMPARE(loaded, -2);
        // 66 + 660 + 12 × 1000 = 12726: the sums of n and m over twelve items plus 1000 per item,
        // all read from the one database.
        QCOMPARE(dlg->console()->toPlainText(),
                 QStringLiteral("12:34:56 -> out value: %1").arg(HeldRun::result));
        QCOMPARE(m_db->db.doc.lines.size(), 12);
    }

    void okStoresTheTextAsTyped()
    {
        auto win = editor(14, QStringLiteral("old"));
        CScriptDlg *dlg = win->content();
        // setScriptLine gives OK a line edit to copy the stored text into as well.
        QLineEdit line;
        dlg->setScriptLine(&line);
        dlg->editor()->setPlainText(QStringLiteral("  DB.outRes(2);\n "));
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
        // OK stores the text untrimmed: the leading spaces and the trailing newline survive.
        QCOMPARE(m_item->script, QStringLiteral("  DB.outRes(2);\n "));
        QCOMPARE(line.text(), m_item->script);
        QVERIFY(!win->isVisible());
    }

    void cancelAndCloseKeepTheItem()
    {
        auto win = editor(13, QStringLiteral("f_t0 * 2"));
        win->content()->editor()->setPlainText(QStringLiteral("changed"));
        // Cancel, and later closing a second window, both leave the item's script as it was.
        QTest::mouseClick(win->content()->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_item->script, QStringLiteral("f_t0 * 2"));
        QVERIFY(!win->isVisible());
        auto again = editor(13, QStringLiteral("f_t0 * 2"));
        again->content()->editor()->setPlainText(QStringLiteral("changed"));
        again->close();
        QCOMPARE(m_item->script, QStringLiteral("f_t0 * 2"));
    }

    void checkKeepsTheDialogOpen()
    {
        auto win = editor(14, QStringLiteral("old"));
        CScriptDlg *dlg = win->content();
        // The check returns a message for text containing '|'; OK shows it in a box, leaves the
        // item alone and keeps the dialog open.
        dlg->setCheck([](const QString &text) {
            return text.contains(QLatin1Char('|')) ? QStringLiteral("No separators, please")
                                                   : QString();
        });
        dlg->editor()->setPlainText(QStringLiteral("a|b"));
        QString shown;
        ModalTest::whenModal([&shown](QWidget *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                shown += label->text();
            box->close();
        });
        QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
        QVERIFY(shown.contains(QStringLiteral("No separators, please")));
        QCOMPARE(m_item->script, QStringLiteral("old"));
        QVERIFY(win->isVisible());
    }

    void window_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("console");
        QTest::newRow("script") << 14 << QSize(500, 580) << "Edit Script" << true;
        QTest::newRow("formula") << 13 << QSize(500, 380) << "Edit Formula" << false;
    }

    void window()
    {
        QFETCH(int, kind);
        QFETCH(QSize, size);
        QFETCH(QString, title);
        QFETCH(bool, console);
        auto win = editor(kind);
        // Minimum and maximum equal to the size make the window fixed, and it has no minimise or
        // maximise buttons.
        QCOMPARE(win->size(), size);
        QCOMPARE(win->minimumSize(), size);
        QCOMPARE(win->maximumSize(), size);
        QCOMPARE(win->windowTitle(), title);
        // Only the script kind builds a console and a Run button.
        QCOMPARE(win->content()->console() != nullptr, console);
        QCOMPARE(win->content()->runButton() != nullptr, console);
        QVERIFY(!(win->windowFlags() & Qt::WindowMinMaxButtonsHint));
    }

    void centring_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QPoint>("position");
        // With an owner, x = 100 + (1000 − 500) / 2 = 350 and y = 50 + (700 − 580) / 2 = 110.
        QTest::newRow("inside the screen")
            << QRect(100, 50, 1000, 700) << QSize(500, 580) << QRect(0, 0, 1440, 900)
            << QPoint(350, 110);
        // Here centring gives (−250, −240), so both coordinates are clamped to the desktop's
        // top-left.
        QTest::newRow("above and left of it: clamped")
            << QRect(-300, -200, 600, 500) << QSize(500, 580) << QRect(0, 0, 1920, 1080)
            << QPoint(0, 0);
        // Without an owner the window is centred on the desktop: (1440 − 500) / 2 = 470 and (900 −
        // 380) / 2 = 260; on 1920 × 1080 it is 710 and 250.
        QTest::newRow("none, 1440 x 900") << QRect() << QSize(500, 380) << QRect(0, 0, 1440, 900)
                                          << QPoint(470, 260);
        QTest::newRow("none, 1920 x 1080") << QRect() << QSize(500, 580)
                                           << QRect(0, 0, 1920, 1080) << QPoint(710, 250);
    }

    void centring()
    {
        QFETCH(QRect, owner);
        QFETCH(QSize, size);
        QFETCH(QRect, desktop);
        QFETCH(QPoint, position);
        QCOMPARE(DialogHostWindow::centredPosition(owner, size, desktop), position);
    }

    // A press and a move on a free spot of the content move the window.
    void dragByAFreeSpot()
    {
        auto win = editor(13);
        CScriptDlg *dlg = win->content();
        win->move(100, 100);
        const QPoint before = win->pos();
        QTest::mousePress(dlg, Qt::LeftButton, {}, QPoint(300, 140));
        // The move is built by hand so that it carries the held left button; going from the press
        // at (300, 140) to (330, 120) moves the window by (30, −20).
        QMouseEvent move(QEvent::MouseMove, QPoint(330, 120), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dlg, &move);
        QTest::mouseRelease(dlg, Qt::LeftButton, {}, QPoint(330, 120));
        QCOMPARE(win->pos(), before + QPoint(30, -20));
    }
};

QTEST_MAIN(TestScriptDlg)
#include "tst_scriptdlg.moc"
