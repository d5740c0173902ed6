/*
 * Tests CTranslate's two-way language table. Each case writes a UTF-16 file of
 * "source##translation" lines into one temporary folder through writeLanguage and utf16, loads it
 * with setLang, then checks t (source to translation) and tb (translation to source). The expected
 * results show the rules the loader keeps: lines without exactly one separator or with an empty
 * side are skipped, the first of two duplicates wins, spaces are kept, and a new file replaces the
 * old table. LogCapture swaps in its own Qt message handler to count what a failing setLang logs.
 * The last case checks the same behaviour on the process-wide StaticTranslate.
 */
#include "ctranslate.h"
#include "statictranslate.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// LittleWithBom and BigWithBom write the mark 0xFEFF first in their order. HostWithoutBom writes
// no mark and copies each unit in the machine's own byte order.
enum class ByteOrder { LittleWithBom, BigWithBom, HostWithoutBom };

// A language file as a translator's tool writes it: UTF-16, one pair a line.
QByteArray utf16(const QString &text, ByteOrder order)
{
    QByteArray bytes;
    // Turns one UTF-16 unit into two bytes: 'O' (0x004F) becomes 4F 00 in little-endian and 00 4F
    // in big-endian.
    auto put = [&bytes, order](char16_t unit) {
        char pair[2];
        if (order == ByteOrder::BigWithBom)
            qToBigEndian(quint16(unit), pair);
        else if (order == ByteOrder::LittleWithBom)
            qToLittleEndian(quint16(unit), pair);
        else
            memcpy(pair, &unit, 2);
        bytes.append(pair, 2);
    };
    // With a mark, a little-endian file starts FF FE and a big-endian one starts FE FF.
    if (order != ByteOrder::HostWithoutBom)
        put(0xFEFF);
    // Goes over UTF-16 units, so a character outside the basic plane would be written as its two
    // surrogates.
    for (QChar c : text)
        put(c.unicode());
    return bytes;
}

// Collects the warnings logged while it lives.
class LogCapture
{
public:
    // s_lines is static because a Qt message handler is a plain function with no object. Clearing
    // it here makes each capture start empty. Two captures alive at once would share it.
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&LogCapture::handler); }
    // Puts back the handler that was active before, so messages after the capture reach the normal
    // output again.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Records messages of every type, not only warnings, so the counts in the cases include
    // anything logged during the capture.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_lines.append(message);
    }
    static QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
QStringList LogCapture::s_lines;

} // namespace

class tst_CTranslate : public QObject
{
    Q_OBJECT

private slots:
    void noFileKeepsEnglish();
    void lookups_data();
    void lookups();
    void byteOrders_data();
    void byteOrders();
    void longLinesAreJudgedInPieces();
    void secondFileReplacesFirst();
    void unusableFileKeepsEnglishAndLogsOneLine_data();
    void unusableFileKeepsEnglishAndLogsOneLine();
    void goodFileLogsNothing();
    void globalTableFollowsSetLang();

private:
    // Writes into m_dir and stops the whole run with qFatal if the file can't be written, since no
    // case could pass without its file.
    QString writeLanguage(const QString &name, const QString &text,
                          ByteOrder order = ByteOrder::LittleWithBom);
    // Lives as long as the test object, so files stay between cases. Writing the same name again
    // overwrites the file, as each lookups row does with de.lng.
    QTemporaryDir m_dir;
};

QString tst_CTranslate::writeLanguage(const QString &name, const QString &text, ByteOrder order)
{
    const QString path = m_dir.filePath(name);
    if (!TestSupport::writeFile(path, utf16(text, order)))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_CTranslate::noFileKeepsEnglish()
{
    // A table that was never given a file returns its input unchanged in both directions.
    CTranslate table;
    QCOMPARE(table.t(QStringLiteral("Open")), QStringLiteral("Open"));
    QCOMPARE(table.tb(QStringLiteral("Öffnen")), QStringLiteral("Öffnen"));
}

void tst_CTranslate::lookups_data()
{
    // back picks tb instead of t for the row.
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("t finds") << false << "Open"
                             << "Öffnen";
    QTest::newRow("tb finds") << true << "Öffnen"
                              << "Open";
    QTest::newRow("t is case-sensitive") << false << "open"
                                         << "open";
    // "Close" appears twice in the file; the lookup gives the first line's translation.
    QTest::newRow("duplicate source: first wins") << false << "Close"
                                                  << "Schließen";
    // "Ende" translates both Quit and Exit; tb gives the earlier source.
    QTest::newRow("duplicate translation: first wins") << true << "Ende"
                                                       << "Quit";
    // "Cut##Ausschneiden##x" has two separators, so the whole line is dropped.
    QTest::newRow("separator twice ignored") << false << "Cut"
                                             << "Cut";
    QTest::newRow("empty translation ignored") << false << "Copy"
                                               << "Copy";
    QTest::newRow("empty source ignored") << true << "Einfügen"
                                          << "Einfügen";
    // "Save ## Speichern" is not trimmed: the source is "Save " and the translation is "
    // Speichern".
    QTest::newRow("spaces belong to the texts") << false << "Save "
                                                << " Speichern";
    QTest::newRow("spaced source not found bare") << false << "Save"
                                                  << "Save";
    QTest::newRow("tb of unknown") << true << "Nichts"
                                   << "Nichts";
    // The file's last pair has no line end and must still be read.
    QTest::newRow("last line without line end") << false << "Last"
                                                << "Letzte";
}

void tst_CTranslate::lookups()
{
    QFETCH(bool, back);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // The blank line and the line without a separator come before real pairs. Loading has to skip
    // them rather than stop.
    const QString path = writeLanguage(QStringLiteral("de.lng"),
                                       QStringLiteral("Open##Öffnen\n"
                                                      "\n"
                                                      "no separator here\n"
                                                      "Close##Schließen\n"
                                                      "Close##Zumachen\n"
                                                      "Quit##Ende\n"
                                                      "Exit##Ende\n"
                                                      "Cut##Ausschneiden##x\n"
                                                      "Copy##\n"
                                                      "##Einfügen\n"
                                                      "Save ## Speichern\n"
                                                      "Last##Letzte"));
    CTranslate table;
    table.setLang(path);
    QCOMPARE(back ? table.tb(text) : table.t(text), expected);
}

void tst_CTranslate::byteOrders_data()
{
    // The order travels as an int and is cast back to ByteOrder in the case.
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("lineEnd");

    QTest::newRow("little-endian, mark, LF") << int(ByteOrder::LittleWithBom) << "\n";
    QTest::newRow("big-endian, mark, LF") << int(ByteOrder::BigWithBom) << "\n";
    // The only row without a mark uses host order; CRLF is tried only in the files with a mark.
    QTest::newRow("no mark, LF") << int(ByteOrder::HostWithoutBom) << "\n";
    QTest::newRow("little-endian, mark, CRLF") << int(ByteOrder::LittleWithBom) << "\r\n";
    QTest::newRow("big-endian, mark, CRLF") << int(ByteOrder::BigWithBom) << "\r\n";
}

// U+010D and U+0D0A hold the byte 0x0D, which a reader that drops carriage
// returns byte by byte would tear out of the UTF-16 stream.
void tst_CTranslate::byteOrders()
{
    QFETCH(int, order);
    QFETCH(QString, lineEnd);

    // In little-endian, č (U+010D) is written 0D 01. U+0D0A is written 0A 0D or 0D 0A, depending
    // on byte order. Read byte by byte, the big-endian form looks like CR LF, so a line split done
    // on bytes would cut that character apart.
    const QString path = writeLanguage(QStringLiteral("cs.lng"),
                                       QStringLiteral("Open##Otevřít") + lineEnd
                                           + QStringLiteral("Delete##Odstranit č") + lineEnd
                                           + QStringLiteral("Name##\u0D0A") + lineEnd,
                                       ByteOrder(order));
    CTranslate table;
    table.setLang(path);
    QCOMPARE(table.t(QStringLiteral("Open")), QStringLiteral("Otevřít"));
    QCOMPARE(table.t(QStringLiteral("Delete")), QStringLiteral("Odstranit č"));
    QCOMPARE(table.t(QStringLiteral("Name")), QStringLiteral("\u0D0A"));
}

// A line past 4096 characters is read as several lines, each judged alone.
void tst_CTranslate::longLinesAreJudgedInPieces()
{
    // 4100 'S' plus "##T" makes a line of 4103 characters. The first 4096-character piece is all
    // 'S' with no separator, so it is dropped. The rest, "SSSS##T", becomes its own pair, which is
    // why t("SSSS") gives "T".
    const QString longSource(4100, QLatin1Char('S'));
    // 4000 + 2 + 94 = 4096, exactly the piece size, so this line is read whole.
    const QString fits
        = QString(4000, QLatin1Char('F')) + QStringLiteral("##") + QString(94, QLatin1Char('f'));
    QCOMPARE(fits.size(), 4096);
    const QString path
        = writeLanguage(QStringLiteral("long.lng"),
                        longSource + QStringLiteral("##T\n") + fits + QStringLiteral("\n"));
    CTranslate table;
    table.setLang(path);
    QCOMPARE(table.t(longSource), longSource);
    QCOMPARE(table.t(QStringLiteral("SSSS")), QStringLiteral("T"));
    QCOMPARE(table.t(QString(4000, QLatin1Char('F'))), QString(94, QLatin1Char('f')));
}

void tst_CTranslate::secondFileReplacesFirst()
{
    // The second setLang drops the first file's pairs instead of merging them.
    CTranslate table;
    table.setLang(writeLanguage(QStringLiteral("a.lng"), QStringLiteral("Open##Öffnen\n")));
    table.setLang(writeLanguage(QStringLiteral("b.lng"), QStringLiteral("Save##Sauver\n")));
    QCOMPARE(table.t(QStringLiteral("Open")), QStringLiteral("Open"));
    QCOMPARE(table.tb(QStringLiteral("Öffnen")), QStringLiteral("Öffnen"));
    QCOMPARE(table.t(QStringLiteral("Save")), QStringLiteral("Sauver"));
}

void tst_CTranslate::unusableFileKeepsEnglishAndLogsOneLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("create");

    // Neither "missing" nor "folder" is written as a file. The folder row is made with mkpath in
    // the case.
    QTest::newRow("missing") << "missing.lng" << QByteArray() << false;
    QTest::newRow("a folder") << "folder.lng" << QByteArray() << false;
    QTest::newRow("empty") << "empty.lng" << QByteArray() << true;
    QTest::newRow("UTF-8 instead of UTF-16")
        << "utf8.lng" << QStringLiteral("Open##Öffnen\nSave##Sichern\n").toUtf8() << true;
    // "Open" has no separator, "##" has two empty sides and "x##y##z" has two separators, so no
    // pair is left. That counts as unusable, unlike a file with at least one pair.
    QTest::newRow("only malformed lines")
        << "bad.lng" << utf16(QStringLiteral("Open\n##\nx##y##z\n"), ByteOrder::LittleWithBom)
        << true;
}

void tst_CTranslate::unusableFileKeepsEnglishAndLogsOneLine()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, create);

    const QString path = m_dir.filePath(name);
    if (create)
        QVERIFY(TestSupport::writeFile(path, bytes));
    else if (name.startsWith(QLatin1String("folder")))
        QVERIFY(QDir().mkpath(path));

    CTranslate table;
    // A good file is loaded first so the case shows that a failed load clears the table rather
    // than keeping the old pairs. The capture starts after it, so only the failing load's messages
    // are counted.
    table.setLang(writeLanguage(QStringLiteral("good.lng"), QStringLiteral("Open##Öffnen\n")));
    LogCapture log;
    table.setLang(path);
    QCOMPARE(log.lines().size(), 1);
    // The one message must name the file that failed.
    QVERIFY(log.lines().first().contains(path));
    QCOMPARE(table.t(QStringLiteral("Open")), QStringLiteral("Open"));
    QCOMPARE(table.t(QStringLiteral("Save")), QStringLiteral("Save"));
}

void tst_CTranslate::goodFileLogsNothing()
{
    const QString path
        = writeLanguage(QStringLiteral("fine.lng"), QStringLiteral("Open##Öffnen\nnot a pair\n"));
    CTranslate table;
    LogCapture log;
    table.setLang(path);
    QCOMPARE(log.lines(), QStringList());
}

void tst_CTranslate::globalTableFollowsSetLang()
{
    // The global table is shared by the whole process. This is the only case here that touches it,
    // so it still starts in English.
    QCOMPARE(StaticTranslate::t(QStringLiteral("Open")), QStringLiteral("Open"));
    StaticTranslate::setLang(
        writeLanguage(QStringLiteral("global.lng"), QStringLiteral("Open##Öffnen\n")));
    QCOMPARE(StaticTranslate::t(QStringLiteral("Open")), QStringLiteral("Öffnen"));
    QCOMPARE(StaticTranslate::tb(QStringLiteral("Öffnen")), QStringLiteral("Open"));
    {
        // Captures the expected warning only to keep it out of the output. The block ends the
        // capture before the checks.
        LogCapture log;
        StaticTranslate::setLang(m_dir.filePath(QStringLiteral("nowhere.lng")));
    }
    // A failed load puts the global table back to English, as it does for a CTranslate.
    QCOMPARE(StaticTranslate::t(QStringLiteral("Open")), QStringLiteral("Open"));
}

// Runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_CTranslate)
#include "tst_ctranslate.moc"
