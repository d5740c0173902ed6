/*
 * Qt Test cases for the currency and date settings window CCurSettingsDlgWin. Values are written
 * into the open database's document fields, the window is built over them, and the tests check
 * what its four combo boxes show and what Ok or Cancel writes back. The OpenDatabase base supplies
 * db and settings; init opens it and cleanup closes it for each test. runModal queues the scripted
 * actions on a zero-delay timer so they run inside exec, and results are read after exec returns.
 */
#include "ccursettingsdlg.h"
#include "ccursettingsdlgwin.h"

#include "aweasomecombobox.h"
#include "opendatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

class TestCCurSettingsDlg : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Returns the first descendant push button whose caption equals text, or nullptr if none does.
    static QPushButton *button(QWidget *content, const QString &text)
    {
        for (QPushButton *b : content->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }

    // Runs the window modally; act runs once it is the active modal widget.
    static void runModal(CCurSettingsDlgWin &win, const std::function<void()> &act)
    {
        bool acted = false;
        QTimer::singleShot(0, &win, [&] {
            QVERIFY(QApplication::activeModalWidget() == &win);
            act();
            acted = true;
        });
        win.exec();
        QVERIFY(acted);
    }

    // Sets the four document values the dialog reads when it is built: currency position, number
    // format, currency symbol and date pattern.
    void store(int position, int format, const QString &symbol, const QString &pattern)
    {
        db->doc.curPosition = position;
        db->doc.numFormat = format;
        db->doc.curSymbol = symbol;
        db->doc.dateFormat = pattern;
    }

private slots:
    void init() { QVERIFY(open()); }
    void cleanup() { close(); }

    void opensWithStoredValues_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("dateRow");
        // dateRow is the date box index expected for pattern. The four listed patterns map to rows
        // 0 to 3, as okStoresAllFour shows. Any other pattern, or an empty one, leaves the box at
        // -1.
        QTest::newRow("listed symbol, day first") << 1 << 1 << "EUR"
                                                  << "dd/MM/yyyy" << 1;
        // "kr." is not among the twelve listed symbols but still shows, because the currency box
        // is editable.
        QTest::newRow("unlisted symbol") << 2 << 0 << "kr."
                                         << "yyyy/dd/MM" << 3;
        QTest::newRow("unknown pattern selects nothing") << 0 << 0 << "$"
                                                         << "d.M.yy" << -1;
        QTest::newRow("empty pattern selects nothing") << 0 << 0 << ""
                                                       << "" << -1;
    }
    void opensWithStoredValues()
    {
        QFETCH(int, position);
        QFETCH(int, format);
        QFETCH(QString, symbol);
        QFETCH(QString, pattern);
        QFETCH(int, dateRow);
        store(position, format, symbol, pattern);
        CCurSettingsDlgWin win(db.get(), settings.get(), nullptr);
        CCurSettingsDlg *dlg = win.content();
        QCOMPARE(dlg->positionBox()->currentIndex(), position);
        QCOMPARE(dlg->formatBox()->currentIndex(), format);
        QCOMPARE(dlg->currencyBox()->currentText(), symbol);
        QCOMPARE(dlg->dateBox()->currentIndex(), dateRow);
        QCOMPARE(dlg->dateBox()->count(), 4);
        QCOMPARE(dlg->currencyBox()->count(), 12);
        QVERIFY(dlg->currencyBox()->isEditable());
        QVERIFY(!dlg->dateBox()->isEditable());
        QCOMPARE(win.windowTitle(), QStringLiteral("Currency, Date Settings"));
        QCOMPARE(win.size(), QSize(400, 190));
    }

    void okStoresAllFour_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("dateRow");
        QTest::addColumn<QString>("storedSymbol");
        QTest::addColumn<QString>("storedPattern");
        // storedSymbol is what Ok writes for the typed text. It is kept as typed, including
        // non-ASCII and empty text, but cut to its first 16 characters: the 26 letters become
        // "abcdefghijklmnop".
        QTest::newRow("listed") << "GBP" << 2 << "GBP"
                                << "yyyy/MM/dd";
        QTest::newRow("typed as is") << "Kč" << 0 << "Kč"
                                     << "MM/dd/yyyy";
        QTest::newRow("cut at 16") << "abcdefghijklmnopqrstuvwxyz" << 1 << "abcdefghijklmnop"
                                   << "dd/MM/yyyy";
        QTest::newRow("empty symbol") << "" << 3 << ""
                                      << "yyyy/dd/MM";
        // With no date row chosen (-1), Ok writes the month-first pattern, the same one as row 0.
        QTest::newRow("no date choice gives month first") << "$" << -1 << "$"
                                                          << "MM/dd/yyyy";
    }
    void okStoresAllFour()
    {
        QFETCH(QString, typed);
        QFETCH(int, dateRow);
        QFETCH(QString, storedSymbol);
        QFETCH(QString, storedPattern);
        // The stored pattern is unlisted, so the date box starts at -1 and only the test's own
        // choice decides what is written.
        store(0, 0, QStringLiteral("$"), QStringLiteral("d.M.yy"));
        CCurSettingsDlgWin win(db.get(), settings.get(), nullptr);
        CCurSettingsDlg *dlg = win.content();
        runModal(win, [&] {
            dlg->positionBox()->setCurrentIndex(2);
            dlg->formatBox()->setCurrentIndex(1);
            dlg->currencyBox()->setEditText(typed);
            dlg->dateBox()->setCurrentIndex(dateRow);
            button(dlg, QStringLiteral("Ok"))->click();
        });
        // Ok gives result 1 and writes all four fields. The position and format indices are stored
        // as they are.
        QCOMPARE(dlg->result(), 1);
        QCOMPARE(db->doc.curPosition, 2);
        QCOMPARE(db->doc.numFormat, 1);
        QCOMPARE(db->doc.curSymbol, storedSymbol);
        QCOMPARE(db->doc.dateFormat, storedPattern);
    }

    void cancelKeepsValuesAfterEdits()
    {
        store(1, 0, QStringLiteral("kr."), QStringLiteral("d.M.yy"));
        CCurSettingsDlgWin win(db.get(), settings.get(), nullptr);
        CCurSettingsDlg *dlg = win.content();
        runModal(win, [&] {
            dlg->positionBox()->setCurrentIndex(2);
            dlg->currencyBox()->setEditText(QStringLiteral("EUR"));
            dlg->dateBox()->setCurrentIndex(1);
            button(dlg, QStringLiteral("Cancel"))->click();
        });
        // Cancel gives result 0 and leaves every stored field as it was, despite the edits.
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(db->doc.curPosition, 1);
        QCOMPARE(db->doc.curSymbol, QStringLiteral("kr."));
        QCOMPARE(db->doc.dateFormat, QStringLiteral("d.M.yy"));
    }

    void keysNeitherAcceptNorClose_data()
    {
        QTest::addColumn<int>("key");
        // Each key goes first to the focused currency line edit, then to the window itself.
        QTest::newRow("Return in the currency box") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void keysNeitherAcceptNorClose()
    {
        QFETCH(int, key);
        store(0, 0, QStringLiteral("$"), QStringLiteral("MM/dd/yyyy"));
        CCurSettingsDlgWin win(db.get(), settings.get(), nullptr);
        CCurSettingsDlg *dlg = win.content();
        // Read inside the action, before Cancel closes the window.
        bool stillOpen = false;
        runModal(win, [&] {
            QLineEdit *edit = dlg->currencyBox()->lineEdit();
            QVERIFY(edit);
            edit->setFocus();
            edit->setText(QStringLiteral("CHF"));
            QTest::keyClick(edit, Qt::Key(key));
            QTest::keyClick(&win, Qt::Key(key));
            stillOpen = win.isVisible();
            button(dlg, QStringLiteral("Cancel"))->click();
        });
        QVERIFY(stillOpen);
        QCOMPARE(dlg->result(), 0);
        // "CHF" was typed but never stored, so neither key acted as Ok.
        QCOMPARE(db->doc.curSymbol, QStringLiteral("$"));
    }
};

QTEST_MAIN(TestCCurSettingsDlg)
#include "tst_ccursettingsdlg.moc"
