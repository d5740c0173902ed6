/*
 * Checks the update-check rules with no network or window. It covers how a reply body is split
 * into fields and judged, whether its first field names a newer version, when a check falls due
 * for an interval, and how an announcement entry becomes a code and an address that may be opened.
 * Each data-driven slot has a _data twin whose rows QTest feeds through QFETCH.
 */
#include "updaterules.h"

#include <QtTest>

class TestUpdateRules : public QObject
{
    Q_OBJECT

private slots:
    // (reply body) -> whether it answers, and whether its version is newer
    // than 6.1.4.
    void replies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<int>("fieldCount");
        // The first field is read as hexadecimal and compared with 0x060104: "60104" is equal, so
        // not newer, while "60105" and "7000A" are above it, whatever the letter case.
        QTest::newRow("same version") << QByteArray("60104;x") << true << false << 2;
        QTest::newRow("newer patch") << QByteArray("60105;x") << true << true << 2;
        QTest::newRow("newer major, capitals") << QByteArray("7000A;") << true << true << 2;
        QTest::newRow("older") << QByteArray("50909;x") << true << false << 2;
        // A single field is not an answer, yet the version test still runs on field 0, so "60105"
        // alone counts as newer.
        QTest::newRow("no field separator") << QByteArray("60105") << false << true << 1;
        // A first field that does not parse, or that overflows the parse, counts as not newer
        // instead of failing.
        QTest::newRow("not hexadecimal") << QByteArray("zz;x") << true << false << 2;
        QTest::newRow("too big for the parse") << QByteArray("ffffffff;x") << true << false << 2;
        // The explicit length 8 keeps the NUL inside the QByteArray; the split stops there, so
        // only "60105" remains.
        QTest::newRow("NUL ends the reply") << QByteArray("60105\0;x", 8) << false << true << 1;
        // Consecutive separators give empty fields rather than being skipped, four fields here.
        QTest::newRow("empty fields kept")
            << QByteArray("60104;;;#OPENWEB,1,") << true << false << 4;
        QTest::newRow("empty body") << QByteArray() << false << false << 1;
    }
    void replies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, answer);
        QFETCH(bool, newer);
        QFETCH(int, fieldCount);
        const QStringList fields = UpdateRules::replyFields(body);
        QCOMPARE(fields.size(), fieldCount);
        QCOMPARE(UpdateRules::isAnswer(fields), answer);
        QCOMPARE(UpdateRules::isNewerVersion(fields.at(0), 0x060104), newer);
    }

    void latin1Reply()
    {
        // The 0xE9 bytes are read as Latin-1, so the second field comes back as "été".
        const QStringList fields = UpdateRules::replyFields("60104;\xe9t\xe9");
        QCOMPARE(fields.at(1), QString::fromUtf8("été"));
    }

    // (interval, last check, now) -> due.
    void due_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
        // Interval 1 needs a full day: 23 hours is too soon and 25 hours is due.
        QTest::newRow("daily, 23 h") << 1 << now.addSecs(-23 * 3600) << now << false;
        QTest::newRow("daily, 25 h") << 1 << now.addSecs(-25 * 3600) << now << true;
        QTest::newRow("weekly, 6 days") << 2 << now.addDays(-6) << now << false;
        QTest::newRow("weekly, 8 days") << 2 << now.addDays(-8) << now << true;
        const QDateTime endOfJanuary(QDate(2027, 1, 31), QTime(9, 0));
        // From 31 January 2027 a month reaches 28 February, since 2027 has no leap day, so the
        // 27th is a day short and 1 March a day past.
        QTest::newRow("monthly, a month less a day")
            << 3 << endOfJanuary << QDateTime(QDate(2027, 2, 27), QTime(9, 0)) << false;
        QTest::newRow("monthly, a month and a day")
            << 3 << endOfJanuary << QDateTime(QDate(2027, 3, 1), QTime(9, 0)) << true;
        // Interval 0, and an unknown value such as 9, never fall due, even after a year.
        QTest::newRow("never, a year") << 0 << now.addYears(-1) << now << false;
        QTest::newRow("unknown interval") << 9 << now.addYears(-1) << now << false;
    }
    void due()
    {
        QFETCH(int, interval);
        QFETCH(QDateTime, last);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        QCOMPARE(UpdateRules::isCheckDue(interval, last, now), due);
    }

    // (entry) -> announcement, its code and the page that may open.
    void announcements_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("page");
        // An entry is "#OPENWEB", a code and an address joined by commas; parts after the third
        // are ignored.
        QTest::newRow("page") << "#OPENWEB,7,https://h/a" << true << "7" << "https://h/a";
        QTest::newRow("plain http, more parts")
            << "#OPENWEB,3,http://h/b,extra" << true << "3" << "http://h/b";
        QTest::newRow("no address") << "#OPENWEB,8," << true << "8" << "";
        // The tag is matched with its letter case, and fewer than three parts leave the entry
        // invalid with an empty code.
        QTest::newRow("other letter case") << "#openweb,9,https://h/b" << false << "" << "";
        QTest::newRow("two parts") << "#OPENWEB,10" << false << "" << "";
        // The entry stays valid and keeps its code when the address is not http or https;
        // openableAddress then gives an empty URL.
        QTest::newRow("local file") << "#OPENWEB,11,file:///etc/hostname" << true << "11" << "";
        QTest::newRow("script") << "#OPENWEB,12,javascript:alert(1)" << true << "12" << "";
        QTest::newRow("custom scheme") << "#OPENWEB,13,tel:123" << true << "13" << "";
        QTest::newRow("empty") << "" << false << "" << "";
    }
    void announcements()
    {
        QFETCH(QString, entry);
        QFETCH(bool, valid);
        QFETCH(QString, code);
        QFETCH(QString, page);
        const UpdateRules::Announcement a = UpdateRules::parseAnnouncement(entry);
        QCOMPARE(a.valid, valid);
        QCOMPARE(a.code, code);
        // The address is checked only for valid rows, while the key check below runs on every row
        // whatever the entry.
        if (valid)
            QCOMPARE(UpdateRules::openableAddress(a.address).toString(), page);
        QCOMPARE(UpdateRules::announcementKey(QStringLiteral("7")), QStringLiteral("#OPENWEB_CODE_7"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateRules)
#include "tst_updaterules.moc"
