/*
 * Data-driven Qt Test cases for the DateInput rules behind a slash-separated date field, run
 * without a GUI. The rules turn a user format into Qt's pattern letters and decide which of the
 * three formats are known. They render a date with any block hidden, map a cursor position to a
 * block, and decide whether typing over a selection is allowed. They also parse pasted text and
 * clamp a day to the month's length. Each _data function supplies named rows to the test of the
 * same name, which fetches the columns and compares the results.
 */
#include "dateinputrules.h"

#include <QtTest>

class TestDateInputRules : public QObject
{
    Q_OBJECT

private slots:
    void normalizeFormat_data();
    void normalizeFormat();
    void formatDate_data();
    void formatDate();
    void validationBlockAt_data();
    void validationBlockAt();
    void typingAllowed_data();
    void typingAllowed();
    void pastedDate_data();
    void pastedDate();
    void clampedDate_data();
    void clampedDate();
};

void TestDateInputRules::normalizeFormat_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("known");
    // Month letters end up upper case and day and year letters lower case, whatever case was
    // typed.
    QTest::newRow("upper") << "YYYY/MM/DD"
                           << "yyyy/MM/dd" << true;
    QTest::newRow("lower") << "yyyy/mm/dd"
                           << "yyyy/MM/dd" << true;
    QTest::newRow("day first") << "dd/mm/yyyy"
                               << "dd/MM/yyyy" << true;
    QTest::newRow("month first") << "MM/DD/YYYY"
                                 << "MM/dd/yyyy" << true;
    QTest::newRow("year day month") << "yyyy/dd/mm"
                                    << "yyyy/dd/MM" << true;
    // Only three-block slash formats with a four-digit year are known; "yy" and a dot separator
    // both normalize but stay unknown.
    QTest::newRow("two-digit year") << "yy/mm/dd"
                                    << "yy/MM/dd" << false;
    QTest::newRow("dots") << "dd.mm.yyyy"
                          << "dd.MM.yyyy" << false;
}

void TestDateInputRules::normalizeFormat()
{
    QFETCH(QString, given);
    QFETCH(QString, format);
    QFETCH(bool, known);
    QCOMPARE(DateInput::normalizeFormat(given), format);
    QCOMPARE(DateInput::isKnownFormat(format), known);
}

void TestDateInputRules::formatDate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("hidden"); // bits: 1 year, 2 month, 4 day
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "yyyy/MM/dd" << QDate(2016, 5, 12) << 0 << "2016/05/12";
    // A hidden block shows as a single "-" in place of its digits, while the slashes stay.
    QTest::newRow("day hidden") << "yyyy/MM/dd" << QDate(2016, 5, 1) << 4 << "2016/05/-";
    QTest::newRow("all hidden") << "dd/MM/yyyy" << QDate(2000, 1, 1) << 7 << "-/-/-";
    // The year is zero-padded to four digits, so year 5 renders as "0005".
    QTest::newRow("small year padded") << "MM/dd/yyyy" << QDate(5, 3, 4) << 0 << "03/04/0005";
    // A negative year keeps its sign in front of the four padded digits: -44 gives "-0044".
    QTest::newRow("negative year") << "yyyy/dd/MM" << QDate(-44, 3, 15) << 0 << "-0044/15/03";
    // 30 February makes an invalid QDate, and every block then shows zeros instead of the date.
    QTest::newRow("invalid date shows zeros")
        << "yyyy/MM/dd" << QDate(2015, 2, 30) << 0 << "0000/00/00";
    // A block the rules don't recognize ("yy") makes the whole result empty.
    QTest::newRow("unknown block") << "yy/MM/dd" << QDate(2016, 5, 12) << 0 << "";
}

void TestDateInputRules::formatDate()
{
    QFETCH(QString, format);
    QFETCH(QDate, date);
    QFETCH(int, hidden);
    QFETCH(QString, text);
    // The format is split into its blocks, and each bit of hidden becomes one bool: 4 hides only
    // the day, 7 hides all three.
    QCOMPARE(DateInput::formatDate(format.split(QLatin1Char('/')), date, hidden & 1, hidden & 2,
                                   hidden & 4),
             text);
}

void TestDateInputRules::validationBlockAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("advanceBlock");
    // In "2016/05/12" the year covers indices 0-3, the slashes sit at 4 and 7, the month at 5-6
    // and the day at 8-9.
    QTest::newRow("start") << "2016/05/12" << 0 << 0 << 0;
    // A cursor just before a slash still belongs to the block on its left, so 4 gives the year and
    // 7 gives the month.
    QTest::newRow("end of year") << "2016/05/12" << 4 << 0 << 0;
    QTest::newRow("start of month") << "2016/05/12" << 5 << 1 << 1;
    QTest::newRow("end of month") << "2016/05/12" << 7 << 1 << 1;
    QTest::newRow("start of day") << "2016/05/12" << 8 << 2 << 2;
    QTest::newRow("end") << "2016/05/12" << 10 << 2 << 2;
    // Past the end the two functions disagree: validation falls back to block 0, while advancing
    // stays on the last block.
    QTest::newRow("beyond the end") << "2016/05/12" << 11 << 0 << 2;
    // With a one-digit month ("2016/5/12"), the second slash moves to index 6, so cursor 6 still
    // gives the month and 7 already gives the day.
    QTest::newRow("short month") << "2016/5/12" << 6 << 1 << 1;
    QTest::newRow("short month, day") << "2016/5/12" << 7 << 2 << 2;
}

void TestDateInputRules::validationBlockAt()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, block);
    QFETCH(int, advanceBlock);
    const QStringList parts = text.split(QLatin1Char('/'));
    QCOMPARE(DateInput::validationBlockAt(parts, cursor), block);
    QCOMPARE(DateInput::advanceBlockAt(parts, cursor), advanceBlock);
}

void TestDateInputRules::typingAllowed_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("allowed");
    // A caret with no selection is always allowed, and so is a selection inside one block.
    QTest::newRow("no selection") << "MM/dd/yyyy"
                                  << "05/12/2016" << 3 << 3 << true;
    // The same selection of "/12/" (both slashes) is allowed for year-first but refused for
    // month-first.
    QTest::newRow("across slashes in year first") << "yyyy/MM/dd"
                                                  << "2016/12/05" << 4 << 8 << true;
    QTest::newRow("across slashes in month first") << "MM/dd/yyyy"
                                                   << "05/12/2016" << 2 << 6 << false;
    QTest::newRow("inside first block") << "MM/dd/yyyy"
                                        << "05/12/2016" << 0 << 2 << true;
    QTest::newRow("inside second block") << "MM/dd/yyyy"
                                         << "05/12/2016" << 3 << 5 << true;
    QTest::newRow("inside third block") << "dd/MM/yyyy"
                                        << "12/05/2016" << 6 << 10 << true;
    QTest::newRow("first into second") << "dd/MM/yyyy"
                                       << "12/05/2016" << 1 << 4 << false;
    QTest::newRow("whole text") << "yyyy/dd/MM"
                                << "2016/12/05" << 0 << 10 << false;
    // Text that doesn't split into three parts is let through, while an unknown format refuses
    // even a selection inside one block.
    QTest::newRow("not three parts") << "MM/dd/yyyy"
                                     << "0512/2016" << 0 << 6 << true;
    QTest::newRow("unknown format") << "yy/MM/dd"
                                    << "16/05/12" << 0 << 2 << false;
}

void TestDateInputRules::typingAllowed()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, allowed);
    QCOMPARE(DateInput::typingAllowed(text, format, start, end), allowed);
}

void TestDateInputRules::pastedDate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QDate>("date");
    // An over-long day is cut to the month's last day: 31 February gives 29 in 2016 and 28 in
    // 2015.
    QTest::newRow("day cut to leap February") << "yyyy/MM/dd"
                                              << "2016/02/31" << QDate(2016, 2, 29);
    QTest::newRow("day cut to common February") << "yyyy/MM/dd"
                                                << "2015/02/31" << QDate(2015, 2, 28);
    QTest::newRow("day first") << "dd/MM/yyyy"
                               << "31/04/2016" << QDate(2016, 4, 30);
    QTest::newRow("month first") << "MM/dd/yyyy"
                                 << "12/25/1999" << QDate(1999, 12, 25);
    // Years up to 9999 are dates like any other (they used to become 7999).
    QTest::newRow("year 9000 kept") << "yyyy/MM/dd"
                                    << "9000/01/02" << QDate(9000, 1, 2);
    QTest::newRow("year 9999 kept") << "yyyy/MM/dd"
                                    << "9999/12/31" << QDate(9999, 12, 31);
    // Years above 9999 give an invalid QDate.
    QTest::newRow("year 10000 refused") << "yyyy/MM/dd"
                                        << "10000/01/01" << QDate();
    // Month 13 and day 0 are refused rather than clamped.
    QTest::newRow("month 13 refused") << "yyyy/MM/dd"
                                      << "2016/13/01" << QDate();
    QTest::newRow("day 0 refused") << "yyyy/MM/dd"
                                   << "2016/01/00" << QDate();
    // Day 9999 is clamped to 31, but day 10000 is refused, so only days up to 9999 are clamped.
    QTest::newRow("huge day cut") << "yyyy/MM/dd"
                                  << "2016/01/9999" << QDate(2016, 1, 31);
    QTest::newRow("day 10000 refused") << "yyyy/MM/dd"
                                       << "2016/01/10000" << QDate();
    // Fewer than three parts, or parts that are not numbers, give an invalid QDate.
    QTest::newRow("two parts") << "yyyy/MM/dd"
                               << "2016/01" << QDate();
    QTest::newRow("words") << "yyyy/MM/dd"
                           << "next/tues/day" << QDate();
}

void TestDateInputRules::pastedDate()
{
    QFETCH(QString, format);
    QFETCH(QString, candidate);
    QFETCH(QDate, date);
    QCOMPARE(DateInput::pastedDate(candidate, format), date);
}

void TestDateInputRules::clampedDate_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::addColumn<QDate>("date");
    // clampedDate only shortens a day that runs past the month's end, so 31 April becomes 30
    // April.
    QTest::newRow("valid") << 2016 << 5 << 12 << QDate(2016, 5, 12);
    QTest::newRow("29 February of a common year") << 2015 << 2 << 29 << QDate(2015, 2, 28);
    QTest::newRow("31 April") << 2016 << 4 << 31 << QDate(2016, 4, 30);
    // A zero month, day or year is not raised to 1; the result stays an invalid QDate.
    QTest::newRow("month 0 stays invalid") << 2016 << 0 << 5 << QDate();
    QTest::newRow("day 0 stays invalid") << 2016 << 5 << 0 << QDate();
    QTest::newRow("year 0 stays invalid") << 0 << 5 << 5 << QDate();
}

void TestDateInputRules::clampedDate()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, d);
    QFETCH(QDate, date);
    QCOMPARE(DateInput::clampedDate(y, m, d), date);
}

QTEST_GUILESS_MAIN(TestDateInputRules)
#include "tst_dateinputrules.moc"
