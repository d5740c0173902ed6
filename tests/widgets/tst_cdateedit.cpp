/*
 * Qt Test cases for CDateEdit, a date field split by slashes into year, month and day blocks,
 * where a hidden part shows as "-". Each case builds the editor alone or inside a DateForm window,
 * sets a display format and a start date, feeds keys, mouse clicks or clipboard text, and usually
 * moves focus away before comparing three things: the shown text, the stored QDate and the hidden
 * parts as a hiddenBits mask. Each data-driven slot has a matching _data method that fills the
 * rows it QFETCHes. The random test checks one rule for any key sequence: the final text equals
 * DateInput::formatDate of the stored date. The calendar tests arm a zero-delay timer before
 * calling onShowCalendar, because they expect that call to return only after the popup has been
 * handled and closed.
 */
#include "aweasomepushbutton.h"
#include "cdateedit.h"
#include "dateinputrules.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QRandomGenerator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A date editor in a window with a second field, so that focus can leave it.
struct DateForm
{
    // With modifierFlag set, the four-argument constructor gets the caller's bool, which the
    // mass-edit tests flip to say Control is held; that bool must outlive the form.
    DateForm(bool *modifierFlag = nullptr)
    {
        // The layout and both fields are children of window, so they are destroyed with it and
        // need no delete.
        auto *layout = new QVBoxLayout(&window);
        edit = modifierFlag ? new CDateEdit(QString(), modifierFlag, &window, nullptr)
                            : new CDateEdit(QString(), &window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        // Showing and activating the window lets real focus-in and focus-out events reach the
        // editor; activate() then waits for activation to finish.
        window.resize(240, 80);
        window.show();
        window.activateWindow();
    }

    // Returns false when the window never becomes active, so callers can QVERIFY it and stop
    // early.
    bool activate()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        // Focus goes to the other field first, so the editor's setFocus always delivers a fresh
        // focus-in with TabFocusReason, even when it already had focus; the tests rely on that
        // focus-in to select the first block.
        other->setFocus();
        edit->setFocus(Qt::TabFocusReason);
        return edit->hasFocus();
    }

    // Moving focus away triggers the editor's focus-out, and the tests check the text and date
    // only after it.
    void leave() { other->setFocus(Qt::TabFocusReason); }

    QWidget window;
    CDateEdit *edit = nullptr;
    QLineEdit *other = nullptr;
};

// Keys as text: digits are typed; <up>, <down>, <left>, <right>, <ret>,
// <enter>, <bs> and <del> press those keys; <at:N> puts the cursor at N and
// <sel:S,L> selects L characters from S (to the left when L is negative);
// <ctrla> and <ctrlv> select all and paste with the Control key held.
void typeKeys(CDateEdit *edit, const QString &keys)
{
    // Plain characters are sent one at a time as key clicks; a "<" starts a token that runs up to
    // the next ">".
    int i = 0;
    while (i < keys.size()) {
        if (keys.at(i) != QLatin1Char('<')) {
            QTest::keyClick(edit, keys.at(i).toLatin1());
            ++i;
            continue;
        }
        const int close = keys.indexOf(QLatin1Char('>'), i);
        // For "<sel:10,-4>" at i, the token is "sel:10,-4" and i jumps past the ">".
        const QString token = keys.mid(i + 1, close - i - 1);
        i = close + 1;
        // Built once, on the first call, and shared by every later call.
        static const QHash<QString, Qt::Key> named = {
            { QStringLiteral("up"), Qt::Key_Up },        { QStringLiteral("down"), Qt::Key_Down },
            { QStringLiteral("left"), Qt::Key_Left },    { QStringLiteral("right"), Qt::Key_Right },
            { QStringLiteral("ret"), Qt::Key_Return },   { QStringLiteral("enter"), Qt::Key_Enter },
            { QStringLiteral("bs"), Qt::Key_Backspace }, { QStringLiteral("del"), Qt::Key_Delete },
        };
        // The Control key is pressed and released around the click, so the widget sees both the
        // modifier and a separate Control key event, as pressControl does.
        if (token == QLatin1String("ctrla") || token == QLatin1String("ctrlv")) {
            QTest::keyPress(edit, Qt::Key_Control, Qt::ControlModifier);
            QTest::keyClick(edit, token == QLatin1String("ctrla") ? Qt::Key_A : Qt::Key_V,
                            Qt::ControlModifier);
            QTest::keyRelease(edit, Qt::Key_Control);
        } else if (token.startsWith(QLatin1String("at:")))
            edit->setCursorPosition(token.mid(3).toInt());
        else if (token.startsWith(QLatin1String("sel:")))
            edit->setSelection(token.mid(4).section(QLatin1Char(','), 0, 0).toInt(),
                               token.mid(4).section(QLatin1Char(','), 1, 1).toInt());
        else
            QTest::keyClick(edit, named.value(token));
    }
}

// Bit 1 is the year, 2 the month and 4 the day; a hidden year and day gives 5, and all three
// hidden gives 7.
int hiddenBits(const CDateEdit *edit)
{
    return (edit->yearHidden ? 1 : 0) | (edit->monthHidden ? 2 : 0) | (edit->dayHidden ? 4 : 0);
}

// Sends the same Control press, click and release sequence as the ctrla and ctrlv tokens of
// typeKeys.
void pressControl(CDateEdit *edit, Qt::Key key)
{
    QTest::keyPress(edit, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(edit, key, Qt::ControlModifier);
    QTest::keyRelease(edit, Qt::Key_Control);
}

} // namespace

// QtTest runs the private slots in declaration order and feeds each slot the rows of its _data
// method.
class TestCDateEdit : public QObject
{
    Q_OBJECT

private slots:
    void newEditorShowsDefault();
    void setDisplayFormat_data();
    void setDisplayFormat();
    void setDateHidesZeroParts_data();
    void setDateHidesZeroParts();

    void typing_data();
    void typing();
    void focusSelectsFirstBlock_data();
    void focusSelectsFirstBlock();
    void randomKeysLeaveShownDateStored_data();
    void randomKeysLeaveShownDateStored();
    void upOnTwelfthMonthSelectsDay();
    void slashesAreNotDeleted();
    void guardRefusesDigitOverSeveralBlocks();

    void pasteWholeDate_data();
    void pasteWholeDate();
    void pasteIntoFilledEditorWithoutSelectionChangesNothing();

    void massEditDeleteMarksEdited();
    void massEditControlClickTakesMarkBack();
    void noMarkingWithoutFlag();

    void calendarPickShowsAllParts();
    void calendarCurrentDateBox();
    void downButtonFollowsSize();

private:
    // Constructed with the test object, so it exists before the first slot runs and lasts until
    // the last one ends.
    TestSupport::KnHome m_home;
};

// An editor built with an empty first argument and no parent starts at 2000/01/01, with nothing
// hidden and a down button already created.
void TestCDateEdit::newEditorShowsDefault()
{
    CDateEdit edit(QString(), nullptr);
    QCOMPARE(edit.text(), QStringLiteral("2000/01/01"));
    QCOMPARE(edit.date(), QDate(2000, 1, 1));
    QCOMPARE(hiddenBits(&edit), 0);
    QVERIFY(edit.getDownBut());
}

void TestCDateEdit::setDisplayFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    const QDate may12(2016, 5, 12);
    // Lower-case mm is accepted as the month block here.
    QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy"
                                << "12/05/2016" << may12;
    // Upper-case letters are accepted too and give year, month, day order.
    QTest::newRow("upper case") << "YYYY/MM/DD"
                                << "2016/05/12" << may12;
    // The date stays when the new order is validated (it used to be read in
    // the old order and became 2016-12-05).
    QTest::newRow("year day month") << "yyyy/dd/mm"
                                    << "2016/12/05" << may12;
    QTest::newRow("month first") << "mm/dd/yyyy"
                                 << "05/12/2016" << may12;
    // A format that is not one of the known orders leaves the editor at 2000/01/01 and drops the
    // date set before it.
    QTest::newRow("unknown format falls back") << "yy/mm/dd"
                                               << "2000/01/01" << QDate(2000, 1, 1);
}

void TestCDateEdit::setDisplayFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    CDateEdit edit(QString(), nullptr);
    // The date is set before the format, so each row checks how a format change treats an existing
    // date.
    edit.setDate(QDate(2016, 5, 12));
    edit.setDisplayFormat(format);
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.date(), date);
}

void TestCDateEdit::setDateHidesZeroParts_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("hidden");
    // A zero part is hidden and shown as "-", and the stored date fills it: the day becomes 1, the
    // month 1 and the year 2000, as the rows expect.
    QTest::newRow("day missing") << 2016 << 5 << 0 << "2016/05/-" << QDate(2016, 5, 1) << 4;
    QTest::newRow("all missing") << 0 << 0 << 0 << "-/-/-" << QDate(2000, 1, 1) << 7;
    QTest::newRow("year missing") << 0 << 3 << 9 << "-/03/09" << QDate(2000, 3, 9) << 1;
}

void TestCDateEdit::setDateHidesZeroParts()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, d);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(int, hidden);
    CDateEdit edit(QString(), nullptr);
    edit.setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // Uses the year, month, day integer overload, where zero means missing.
    edit.setDate(y, m, d);
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.date(), date);
    QCOMPARE(hiddenBits(&edit), hidden);
}

// Each row gives a start date with a hidden mask, the keys in typeKeys notation, and the text,
// date and mask expected after focus leaves.
void TestCDateEdit::typing_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("startHidden");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("hidden");

    const QString ymd = QStringLiteral("yyyy/MM/dd");
    const QString dmy = QStringLiteral("dd/MM/yyyy");
    const QString mdy = QStringLiteral("MM/dd/yyyy");
    const QString ydm = QStringLiteral("yyyy/dd/MM");
    const QDate may12(2016, 5, 12);

    // Focus-in selects the year block, so the four digits replace it.
    QTest::newRow("year typed over") << ymd << may12 << 0 << "2017"
                                     << "2017/05/12" << QDate(2017, 5, 12) << 0;
    // Each completed block moves typing on to the next one, so eight digits fill the whole date.
    QTest::newRow("whole date typed") << ymd << may12 << 0 << "20170304"
                                      << "2017/03/04" << QDate(2017, 3, 4) << 0;
    // After the year, "5" cannot begin a two-digit month, so it completes month 05 at once; "7"
    // cannot begin a two-digit day, so it gives day 07.
    QTest::newRow("single digits advance") << ymd << may12 << 0 << "201757"
                                           << "2017/05/07" << QDate(2017, 5, 7) << 0;
    // Day first: "5" completes day 05, "12" is the month and "2018" the year.
    QTest::newRow("day first, single digit") << dmy << may12 << 0 << "5122018"
                                             << "05/12/2018" << QDate(2018, 12, 5) << 0;
    QTest::newRow("month first") << mdy << may12 << 0 << "7041999"
                                 << "07/04/1999" << QDate(1999, 7, 4) << 0;
    // The text follows the display order and reads day 06, month 11, which is stored as 11 June.
    QTest::newRow("year day month") << ydm << may12 << 0 << "20150611"
                                    << "2015/06/11" << QDate(2015, 11, 6) << 0;
    // "4" waits, "45" completes the day, and a day past the month's end is cut to April's last
    // day, 30.
    QTest::newRow("day 45 of April") << ymd << QDate(2016, 4, 12) << 0 << "20160445"
                                     << "2016/04/30" << QDate(2016, 4, 30) << 0;
    // The cursor sits right after the four year digits, so another digit would make a fifth one;
    // it is refused and nothing changes.
    QTest::newRow("fifth year digit refused") << ymd << may12 << 0 << "<at:4>7"
                                              << "2016/05/12" << may12 << 0;
    // A month typed over 30 January gives 30 February: cut to the 28th.
    QTest::newRow("impossible date clamped") << ymd << QDate(2015, 1, 30) << 0 << "201502"
                                             << "2015/02/28" << QDate(2015, 2, 28) << 0;
    // A year typed over 29 February that is not a leap year cuts the day.
    QTest::newRow("completed year clamps day") << ymd << QDate(2016, 2, 29) << 0 << "2015"
                                               << "2015/02/28" << QDate(2015, 2, 28) << 0;
    // The selection goes leftwards from position 10 over the four year characters of "29/02/2016",
    // so "2015" replaces the year and the day is cut to 28.
    QTest::newRow("completed year clamps day, day first")
        << dmy << QDate(2016, 2, 29) << 0 << "<sel:10,-4>2015"
        << "28/02/2015" << QDate(2015, 2, 28) << 0;

    // Return completes a block that would otherwise wait for more digits.
    QTest::newRow("return completes short year") << ymd << may12 << 0 << "216<ret>"
                                                 << "0216/05/12" << QDate(216, 5, 12) << 0;
    // A lone "1" could begin month 10 to 12, so it waits; Return completes it as 01.
    QTest::newRow("return completes one-digit month") << ymd << may12 << 0 << "20171<ret>"
                                                      << "2017/01/12" << QDate(2017, 1, 12) << 0;
    // Showing a date with a missing day used to put the previous text back
    // when the cursor ended in a complete month block.
    QTest::newRow("hidden day shown, year day month") << ydm << QDate(2110, 1, 10) << 4 << ""
                                                      << "2110/-/01" << QDate(2110, 1, 1) << 4;
    // With the day hidden the stored day is the fill value 1, not the 10 of the start date, and
    // none of these keys change the text or the date.
    QTest::newRow("keys rejected around a hidden day")
        << ydm << QDate(2110, 1, 10) << 4 << "<down>19<down>3<left><bs>0"
        << "2110/-/01" << QDate(2110, 1, 1) << 4;
    // Up at the end of a day block after digits typed into a hidden month
    // used to show the month as present while "-" stayed on screen.
    QTest::newRow("up beside a hidden month")
        << mdy << QDate(2009, 8, 25) << 2 << "<at:1>53<at:4>5<up>"
        << "-/25/2009" << QDate(2009, 1, 25) << 2;
    // A completed day is what a later rejected input returns to.
    QTest::newRow("rejected year after a completed day")
        << mdy << QDate(1948, 12, 27) << 0 << "0550"
        << "05/05/1948" << QDate(1948, 5, 5) << 0;
    // Emptying the field used to leave it blank while the old date was kept.
    QTest::newRow("emptied field comes back") << ymd << may12 << 0 << "<ctrla><bs>"
                                              << "2016/05/12" << may12 << 0;
    // Up with the year selected adds one year.
    QTest::newRow("up on year") << ymd << may12 << 0 << "<up>"
                                << "2017/05/12" << QDate(2017, 5, 12) << 0;
    QTest::newRow("down on year") << ymd << may12 << 0 << "<down><down>"
                                  << "2014/05/12" << QDate(2014, 5, 12) << 0;
    // Up does not raise year 9998.
    QTest::newRow("up on year 9998 stays") << ymd << QDate(9998, 5, 12) << 0 << "<up>"
                                           << "9998/05/12" << QDate(9998, 5, 12) << 0;
    // Down does not go below year 1, which shows padded to four digits.
    QTest::newRow("down on year 1 stays") << ymd << QDate(1, 5, 12) << 0 << "<down>"
                                          << "0001/05/12" << QDate(1, 5, 12) << 0;
    // Position 6 lies inside the month block, and Up acts on the block under the cursor.
    QTest::newRow("up on month") << ymd << may12 << 0 << "<at:6><up>"
                                 << "2016/06/12" << QDate(2016, 6, 12) << 0;
    QTest::newRow("up on month 12 stays") << ymd << QDate(2016, 12, 5) << 0 << "<at:6><up>"
                                          << "2016/12/05" << QDate(2016, 12, 5) << 0;
    QTest::newRow("down on month 1 stays") << ymd << QDate(2016, 1, 5) << 0 << "<at:6><down>"
                                           << "2016/01/05" << QDate(2016, 1, 5) << 0;
    // Going from March to February cuts day 31 to 29, the last day of February 2016.
    QTest::newRow("down on month clamps day") << ymd << QDate(2016, 3, 31) << 0 << "<at:6><down>"
                                              << "2016/02/29" << QDate(2016, 2, 29) << 0;
    // Position 9 lies inside the day block, and each Up adds one day.
    QTest::newRow("up on day") << ymd << may12 << 0 << "<at:9><up><up>"
                               << "2016/05/14" << QDate(2016, 5, 14) << 0;
    // 29 is the last day of February 2016, so Up leaves it there.
    QTest::newRow("up on last day stays") << ymd << QDate(2016, 2, 29) << 0 << "<at:9><up>"
                                          << "2016/02/29" << QDate(2016, 2, 29) << 0;
    QTest::newRow("down on day 1 stays") << ymd << QDate(2016, 5, 1) << 0 << "<at:9><down>"
                                         << "2016/05/01" << QDate(2016, 5, 1) << 0;
    // Day-first order selects the day on focus, so Up changes the day.
    QTest::newRow("up on day, day first") << dmy << may12 << 0 << "<up>"
                                          << "13/05/2016" << QDate(2016, 5, 13) << 0;

    // A text that still holds "-" is restored on leaving.
    QTest::newRow("hidden day restored") << ymd << QDate(2016, 5, 1) << 4 << "<at:6>1"
                                         << "2016/05/-" << QDate(2016, 5, 1) << 4;
    // Digits typed after the "-" of a hidden day are refused on leaving; the
    // day stays hidden rather than being saved as the fill value.
    QTest::newRow("digits after hidden day") << ymd << QDate(2016, 5, 1) << 4 << "<at:9>7"
                                             << "2016/05/-" << QDate(2016, 5, 1) << 4;
    // Position 9 is after the "-" of the hidden day; Backspace removes it and "20" fills the day,
    // which then shows and clears the day bit.
    QTest::newRow("hidden day typed over") << ymd << QDate(2016, 5, 1) << 4 << "<at:9><bs>20"
                                           << "2016/05/20" << QDate(2016, 5, 20) << 0;
}

void TestCDateEdit::typing()
{
    QFETCH(QString, format);
    QFETCH(QDate, start);
    QFETCH(int, startHidden);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(int, hidden);

    DateForm form;
    form.edit->setDisplayFormat(format);
    // Each flag passed means "shown" and is the inverse of its mask bit; startHidden 4 shows the
    // year and month and hides the day.
    form.edit->setDate(start, !(startHidden & 1), !(startHidden & 2), !(startHidden & 4));
    // The focus-in must come before typing, because it decides which block the first keys replace.
    QVERIFY(form.activate());
    typeKeys(form.edit, keys);
    // The expected values hold only after the focus-out has checked the text.
    form.leave();
    QCOMPARE(form.edit->text(), text);
    QCOMPARE(form.edit->date(), date);
    QCOMPARE(hiddenBits(form.edit), hidden);
}

void TestCDateEdit::focusSelectsFirstBlock_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("selected");
    QTest::newRow("year first") << "yyyy/MM/dd"
                                << "2016";
    QTest::newRow("day first") << "dd/MM/yyyy"
                               << "12";
    QTest::newRow("month first") << "MM/dd/yyyy"
                                 << "05";
}

// Checks which block focus-in selects in each order, then what the first typed key does to it.
void TestCDateEdit::focusSelectsFirstBlock()
{
    QFETCH(QString, format);
    QFETCH(QString, selected);
    DateForm form;
    form.edit->setDisplayFormat(format);
    form.edit->setDate(QDate(2016, 5, 12));
    QVERIFY(form.activate());
    QCOMPARE(form.edit->selectedText(), selected);

    // Typing the year completes it and selects the month.
    if (format.startsWith(QLatin1String("yyyy"))) {
        typeKeys(form.edit, QStringLiteral("2017"));
        QCOMPARE(form.edit->date(), QDate(2017, 5, 12));
        QCOMPARE(form.edit->selectedText(), QStringLiteral("05"));
    } else {
        // 1 waits for a second digit; 5 completes at once.
        typeKeys(form.edit, QStringLiteral("1"));
        // After a waiting digit nothing stays selected and the first block holds the single "1".
        QVERIFY(!form.edit->hasSelectedText());
        QCOMPARE(form.edit->text().section(QLatin1Char('/'), 0, 0), QStringLiteral("1"));
    }
}

void TestCDateEdit::randomKeysLeaveShownDateStored_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("yyyy/MM/dd") << "yyyy/MM/dd";
    QTest::newRow("yyyy/dd/MM") << "yyyy/dd/MM";
    QTest::newRow("MM/dd/yyyy") << "MM/dd/yyyy";
    QTest::newRow("dd/MM/yyyy") << "dd/MM/yyyy";
}

// Whatever is typed, after leaving the field the text shows exactly the date
// that is stored, with "-" for the hidden parts, and the date is valid.
void TestCDateEdit::randomKeysLeaveShownDateStored()
{
    QFETCH(QString, format);
    // The format split at "/" gives the block order that formatDate needs to build the expected
    // text.
    const QStringList blocks = format.split(QLatin1Char('/'));
    // A mix of digits, navigation, editing, Return, select-all and paste keys.
    static const QStringList keys = {
        QStringLiteral("0"),       QStringLiteral("1"),       QStringLiteral("2"),
        QStringLiteral("3"),       QStringLiteral("5"),       QStringLiteral("9"),
        QStringLiteral("<up>"),    QStringLiteral("<down>"),  QStringLiteral("<left>"),
        QStringLiteral("<right>"), QStringLiteral("<bs>"),    QStringLiteral("<del>"),
        QStringLiteral("<ret>"),   QStringLiteral("<ctrla>"), QStringLiteral("<ctrlv>"),
    };
    DateForm form;
    form.edit->setDisplayFormat(format);
    // KN_DATE_ROUNDS and KN_DATE_SEED override the round count and the fixed seed, so a failing
    // sequence can be rerun exactly; the failure message prints the start date, mask and keys.
    const int rounds = qEnvironmentVariableIntValue("KN_DATE_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("KN_DATE_ROUNDS")
        : 150;
    QRandomGenerator random(qEnvironmentVariableIntValue("KN_DATE_SEED") > 0
                                ? quint32(qEnvironmentVariableIntValue("KN_DATE_SEED"))
                                : 20160229u);
    for (int round = 0; round < rounds; ++round) {
        // In about one round out of eight a mask from 0 to 7 is drawn, which can itself be 0;
        // otherwise nothing is hidden.
        const int hidden = random.bounded(8) == 0 ? random.bounded(8) : 0;
        // Start dates range from 1900-01-01 to 79999 days later.
        const QDate start = QDate(1900, 1, 1).addDays(random.bounded(80000));
        form.edit->setDate(start, !(hidden & 1), !(hidden & 2), !(hidden & 4));
        // The clipboard gets three numbers up to 39, 13 and 11999, so a Ctrl+V often pastes blocks
        // that are out of range.
        QApplication::clipboard()->setText(QStringLiteral("%1/%2/%3")
                                               .arg(random.bounded(40))
                                               .arg(random.bounded(14))
                                               .arg(random.bounded(12000)));
        // Each round needs its own focus-in, since the previous round ended with a focus-out.
        QVERIFY(form.activate());
        QString typed;
        // Each round types between 1 and 12 keys.
        const int count = 1 + random.bounded(12);
        for (int k = 0; k < count; ++k) {
            // Before a key there is a one-in-six chance of moving the cursor to 0 to 10, or
            // otherwise a one-in-six chance of selecting -4 to 4 characters, which covers every
            // position of a ten-character text.
            if (random.bounded(6) == 0)
                typed += QStringLiteral("<at:%1>").arg(random.bounded(11));
            else if (random.bounded(6) == 0)
                typed += QStringLiteral("<sel:%1,%2>")
                             .arg(random.bounded(11))
                             .arg(random.bounded(9) - 4);
            typed += keys.at(random.bounded(keys.size()));
        }
        typeKeys(form.edit, typed);
        form.leave();
        const QDate date = form.edit->date();
        // Whatever was typed, the stored date must be valid.
        QVERIFY2(date.isValid(), qPrintable(typed));
        // The expected text is built from what the editor stores, so any gap between the screen
        // and the stored date fails.
        const QString shown = DateInput::formatDate(blocks, date, form.edit->yearHidden,
                                                    form.edit->monthHidden, form.edit->dayHidden);
        QVERIFY2(form.edit->text() == shown,
                 qPrintable(QStringLiteral("start %1 hidden %2 keys %3: text %4, stored %5")
                                .arg(start.toString(Qt::ISODate))
                                .arg(hidden)
                                .arg(typed, form.edit->text(), shown)));
    }
}

// Up on month 12 keeps the month and moves the selection on to the day block, which starts at
// position 8.
void TestCDateEdit::upOnTwelfthMonthSelectsDay()
{
    DateForm form;
    form.edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    form.edit->setDate(QDate(2016, 12, 5));
    QVERIFY(form.activate());
    typeKeys(form.edit, QStringLiteral("<at:6><up>"));
    QCOMPARE(form.edit->text(), QStringLiteral("2016/12/05"));
    QCOMPARE(form.edit->selectedText(), QStringLiteral("05"));
    QCOMPARE(form.edit->selectionStart(), 8);
}

void TestCDateEdit::slashesAreNotDeleted()
{
    DateForm form;
    form.edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    form.edit->setDate(QDate(2016, 5, 12));
    QVERIFY(form.activate());
    // Backspace at 5 and Delete at 4 would each hit the slash at position 4, and Delete at 10 is
    // at the end; the text must stay whole.
    typeKeys(form.edit, QStringLiteral("<at:5><bs><at:4><del><at:10><del>"));
    QCOMPARE(form.edit->text(), QStringLiteral("2016/05/12"));
}

void TestCDateEdit::guardRefusesDigitOverSeveralBlocks()
{
    DateForm form;
    form.edit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    form.edit->setDate(QDate(2016, 5, 12));
    QVERIFY(form.activate());
    // The selection runs from the slash after the month to the slash after the day, so it spans
    // several blocks; the digit is refused.
    form.edit->setSelection(2, 4); // "/12/"
    typeKeys(form.edit, QStringLiteral("3"));
    QCOMPARE(form.edit->text(), QStringLiteral("05/12/2016"));

    // In year-first order the digit replaces the selection, and the text that
    // is no longer three blocks is put back at once.
    form.edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // The format changes while the editor has focus, so focus leaves and comes back to get a fresh
    // focus-in for the new order.
    form.leave();
    QVERIFY(form.activate());
    form.edit->setSelection(4, 4); // "/05/"
    typeKeys(form.edit, QStringLiteral("3"));
    QCOMPARE(form.edit->text(), QStringLiteral("2016/05/12"));
}

void TestCDateEdit::pasteWholeDate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // A pasted day past the month's end is cut to the last day, here 29 in a leap year.
    QTest::newRow("31 February of a leap year") << "yyyy/MM/dd"
                                                << "2016/02/31"
                                                << "2016/02/29" << QDate(2016, 2, 29);
    QTest::newRow("year 9000 kept") << "yyyy/MM/dd"
                                    << "9000/03/04"
                                    << "9000/03/04" << QDate(9000, 3, 4);
    // The pasted text is read in display order, and June 31 becomes 30.
    QTest::newRow("day first") << "dd/MM/yyyy"
                               << "31/06/1990"
                               << "30/06/1990" << QDate(1990, 6, 30);
    // Text that is not a date leaves the start date as it was.
    QTest::newRow("not a date") << "yyyy/MM/dd"
                                << "hello"
                                << "2001/02/03" << QDate(2001, 2, 3);
}

void TestCDateEdit::pasteWholeDate()
{
    QFETCH(QString, format);
    QFETCH(QString, clip);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    DateForm form;
    form.edit->setDisplayFormat(format);
    form.edit->setDate(QDate(2001, 2, 3));
    QVERIFY(form.activate());
    QApplication::clipboard()->setText(clip);
    // Ctrl+A must select the whole text first, since the pasted text is meant to replace the whole
    // date.
    pressControl(form.edit, Qt::Key_A);
    QCOMPARE(form.edit->selectedText(), form.edit->text());
    pressControl(form.edit, Qt::Key_V);
    // The paste is checked both before and after leaving, so its result must already be final
    // before the focus-out.
    QCOMPARE(form.edit->text(), text);
    QCOMPARE(form.edit->date(), date);
    form.leave();
    QCOMPARE(form.edit->text(), text);
    QCOMPARE(form.edit->date(), date);
}

void TestCDateEdit::pasteIntoFilledEditorWithoutSelectionChangesNothing()
{
    DateForm form;
    form.edit->setDate(QDate(2001, 2, 3));
    QVERIFY(form.activate());
    // With only a cursor and no selection in a full field, the pasted date is ignored.
    form.edit->setCursorPosition(3);
    QApplication::clipboard()->setText(QStringLiteral("2016/02/10"));
    pressControl(form.edit, Qt::Key_V);
    QCOMPARE(form.edit->text(), QStringLiteral("2001/02/03"));
    QCOMPARE(form.edit->date(), QDate(2001, 2, 3));
}

void TestCDateEdit::massEditDeleteMarksEdited()
{
    bool control = false;
    // The flag pointer turns on marking, and the property starts as plain "true".
    DateForm form(&control);
    form.edit->setDate(QDate(2016, 5, 12));
    form.edit->setProperty("isMassEdit", QStringLiteral("true"));
    QVERIFY(form.activate());
    QSignalSpy marked(form.edit, &CDateEdit::signalMouseClickEv);
    // Deleting in the day block appends "|edited" to the property and emits signalMouseClickEv.
    typeKeys(form.edit, QStringLiteral("<at:9><del>"));
    QCOMPARE(form.edit->property("isMassEdit").toString(), QStringLiteral("true|edited"));
    QVERIFY(marked.count() >= 1);
}

void TestCDateEdit::massEditControlClickTakesMarkBack()
{
    bool control = false;
    DateForm form(&control);
    form.edit->setDate(QDate(2016, 5, 12));
    form.edit->setProperty("isMassEdit", QStringLiteral("true|edited"));
    QVERIFY(form.activate());
    QSignalSpy marked(form.edit, &CDateEdit::signalMouseClickEv);
    QSignalSpy popup(form.edit, &CDateEdit::signalPopup);

    // The first press after focus selects the first block and does nothing else.
    control = true;
    QTest::mouseClick(form.edit, Qt::LeftButton, Qt::ControlModifier, QPoint(30, 5));
    QCOMPARE(form.edit->property("isMassEdit").toString(), QStringLiteral("true|edited"));
    QCOMPARE(popup.count(), 0);

    // With Control held, the second click removes the mark, emits signalMouseClickEv once and
    // opens the popup once.
    QTest::mouseClick(form.edit, Qt::LeftButton, Qt::ControlModifier, QPoint(30, 5));
    QCOMPARE(form.edit->property("isMassEdit").toString(), QStringLiteral("true"));
    QCOMPARE(marked.count(), 1);
    QCOMPARE(popup.count(), 1);
}

void TestCDateEdit::noMarkingWithoutFlag()
{
    DateForm form;
    form.edit->setProperty("isMassEdit", QStringLiteral("true"));
    QVERIFY(form.activate());
    // Without a flag pointer the editor never changes the property, however it is edited.
    typeKeys(form.edit, QStringLiteral("<at:9><del>2017"));
    QCOMPARE(form.edit->property("isMassEdit").toString(), QStringLiteral("true"));
}

void TestCDateEdit::calendarPickShowsAllParts()
{
    DateForm form;
    // Everything is hidden first, so the test shows that a calendar pick reveals all three parts.
    form.edit->setDate(0, 0, 0);
    QCOMPARE(form.edit->text(), QStringLiteral("-/-/-"));
    QDate picked;
    // The zero-delay timer fires while onShowCalendar is handling the popup; it selects 14 July
    // 2019 and clicks that cell, so the pick goes through the view's own click path.
    QTimer::singleShot(0, form.edit, [&] {
        QWidget *popup = QApplication::activePopupWidget();
        auto *calendar = popup ? popup->findChild<QCalendarWidget *>() : nullptr;
        auto *view = calendar ? calendar->findChild<QTableView *>() : nullptr;
        if (view) {
            calendar->setSelectedDate(QDate(2019, 7, 14));
            const QRect cell = view->visualRect(view->currentIndex());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            picked = calendar->selectedDate();
        }
        // The popup is closed in every case so that onShowCalendar returns; if no view was found,
        // picked stays invalid and the comparison fails.
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    });
    form.edit->onShowCalendar();
    QCOMPARE(picked, QDate(2019, 7, 14));
    QCOMPARE(form.edit->date(), QDate(2019, 7, 14));
    QCOMPARE(form.edit->text(), QStringLiteral("2019/07/14"));
    QCOMPARE(hiddenBits(form.edit), 0);
}

void TestCDateEdit::calendarCurrentDateBox()
{
    DateForm form;
    // showCurrentDate puts a check box in the popup, and checking it is expected to set
    // useCurrentDate once the popup closes.
    form.edit->showCurrentDate = true;
    form.edit->useCurrentDate = false;
    QString caption;
    bool visible = false;
    QTimer::singleShot(0, form.edit, [&] {
        QWidget *popup = QApplication::activePopupWidget();
        auto *box = popup ? popup->findChild<QCheckBox *>() : nullptr;
        if (box) {
            visible = box->isVisible();
            caption = box->text();
            box->setChecked(true);
        }
        if (popup)
            popup->close();
    });
    form.edit->onShowCalendar();
    QVERIFY(visible);
    QCOMPARE(caption, QStringLiteral("Current date"));
    QVERIFY(form.edit->useCurrentDate);
}

void TestCDateEdit::downButtonFollowsSize()
{
    CDateEdit edit(QString(), nullptr);
    edit.resize(120, 24);
    edit.show();
    // In a 120-pixel-wide editor the button is 16 pixels wide at x 104, flush with the right edge.
    QCOMPARE(edit.getDownBut()->geometry(), QRect(104, 0, 16, 22));
}

// QTEST_MAIN builds the application the widgets need, and the moc include is required because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestCDateEdit)
#include "tst_cdateedit.moc"
