/*
 * Tests the CsvFormat namespace: codec-based encoding and decoding, writing quoted CSV lines,
 * guessing the delimiter, splitting text into a header and rows, cleaning cells, and parsing cell
 * text into numbers, dates, tags, ratings, locations, times and image paths. Most tests are data
 * driven. Each _data slot fills a table of named columns, and the matching slot fetches one row
 * and compares a single call's result. The round-trip tests chain csvLine, encode, decode,
 * detectDelimiter, tokenize and cleanCell. The files they build have a header line and then a
 * second line, which tokenize skips.
 */
#include "csvformat.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace CsvFormat;

// Registers QList<QStringList> with the meta-type system so that QTest::addColumn and QFETCH can
// carry a whole list of rows as one column in the tokenize data.
Q_DECLARE_METATYPE(QList<QStringList>)

class TestCsvFormat : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each private slot as a test function. A slot named X_data runs first to build a
    // table, and X then runs once per row, fetching that row's columns by name.
    void encodingsOfTheDialog();
    void encodeIsByteExact_data();
    void encodeIsByteExact();
    void encodePiecesWritesNoMarkInTheMiddle();
    void decodeDropsByteOrderMark();
    void quoteAndLine_data();
    void quoteAndLine();
    void detectDelimiter_data();
    void detectDelimiter();
    void tokenize_data();
    void tokenize();
    void lineReaderMatchesTheWholeText_data();
    void lineReaderMatchesTheWholeText();
    void cleanCell_data();
    void cleanCell();
    void quotesOnlyTextRoundTrips();
    void randomValuesRoundTrip();
    void numberText_data();
    void numberText();
    void parseNumber_data();
    void parseNumber();
    void parseInteger_data();
    void parseInteger();
    void parseDate_data();
    void parseDate();
    void parseTags_data();
    void parseTags();
    void parseRating_data();
    void parseRating();
    void parseLocation_data();
    void parseLocation();
    void parseTime_data();
    void parseTime();
    void imagePaths_data();
    void imagePaths();
    void insideFolderFollowsLinksAndDots();
};

void TestCsvFormat::encodingsOfTheDialog()
{
    const QStringList names = encodingNames();
    // The dialog offers exactly twelve names in a fixed order: UTF-8 first, UTF-16LE at index 3
    // and Windows-1258 last. Reordering the list changes these expectations.
    QCOMPARE(names.size(), 12);
    QCOMPARE(names.first(), QStringLiteral("UTF-8"));
    QCOMPARE(names.at(3), QStringLiteral("UTF-16LE"));
    QCOMPARE(names.last(), QStringLiteral("Windows-1258"));
    // Windows code pages are shown with an "ANSI(...)" label, while Unicode names are shown
    // unchanged.
    QCOMPARE(encodingLabel(QStringLiteral("Windows-1251")), QStringLiteral("ANSI(Windows-1251)"));
    QCOMPARE(encodingLabel(QStringLiteral("UTF-16BE")), QStringLiteral("UTF-16BE"));
    // Every name must have a codec on this machine, or the export would
    // silently write nothing.
    for (const QString &name : names)
        QVERIFY2(Encoder(name).isValid(), qPrintable(name));
    // A name outside the list, such as KOI8-R, must give an invalid Encoder.
    QVERIFY(!Encoder(QStringLiteral("KOI8-R")).isValid());
}

void TestCsvFormat::encodeIsByteExact_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // One line used in several forms: a quoted field with an accented letter and the CRLF ending.
    // In the UTF-8 row, é becomes the two bytes C3 A9.
    const QString line = QStringLiteral("\"a\xE9\"\r\n");
    QTest::newRow("UTF-8") << "UTF-8" << line << QByteArray("\"a\xC3\xA9\"\r\n");
    // The byte counts are given explicitly because these literals contain zero bytes, which would
    // otherwise cut the array short.
    const QByteArray le("\"\0a\0\xE9\0\"\0\r\0\n\0", 12);
    const QByteArray be("\0\"\0a\0\xE9\0\"\0\r\0\n", 12);
    // Plain "UTF-16" must write little-endian with no byte order mark, so it shares its bytes with
    // the UTF-16LE row.
    QTest::newRow("UTF-16 little-endian, no mark") << "UTF-16" << line << le;
    QTest::newRow("UTF-16LE") << "UTF-16LE" << line << le;
    QTest::newRow("UTF-16BE") << "UTF-16BE" << line << be;
    // A character above U+FFFF becomes the surrogate pair D83D DE00, each unit written low byte
    // first.
    QTest::newRow("UTF-16 surrogate pair")
        << "UTF-16" << QStringLiteral("\U0001F600") << QByteArray("\x3D\xD8\x00\xDE", 4);

    // One letter of each code page and the euro sign.
    const struct
    {
        // codec is the name passed to encode; letter is one character of that page. letterByte and
        // euroByte are the single bytes expected for the letter and for U+20AC.
        const char *codec;
        ushort letter;
        char letterByte;
        char euroByte;
    } pages[] = {
        { "Windows-1251", 0x0416, '\xC6', '\x88' }, { "Windows-1252", 0x00E9, '\xE9', '\x80' },
        { "Windows-1253", 0x03A9, '\xD9', '\x80' }, { "Windows-1254", 0x015F, '\xFE', '\x80' },
        { "Windows-1255", 0x05D0, '\xE0', '\x80' }, { "Windows-1256", 0x0639, '\xDA', '\x80' },
        { "Windows-1257", 0x0105, '\xE0', '\x80' }, { "Windows-1258", 0x01A1, '\xF5', '\x80' }
    };
    // Each row encodes a quote, x, the letter, the euro sign, a quote, a tab and CRLF. The
    // expected bytes are therefore ASCII, with the two page bytes in the middle.
    for (const auto &page : pages) {
        QByteArray expected("\"x");
        expected += page.letterByte;
        expected += page.euroByte;
        expected += "\"\t\r\n";
        QTest::newRow(page.codec) << page.codec
                                  << (QStringLiteral("\"x") + QChar(page.letter) + QChar(0x20AC)
                                      + QStringLiteral("\"\t\r\n"))
                                  << expected;
    }
    // A letter the page cannot hold is written as '?', so a Cyrillic letter in Windows-1252 gives
    // "a?".
    QTest::newRow("character the page lacks")
        << "Windows-1252" << QStringLiteral("a\x0416") << QByteArray("a?");
}

void TestCsvFormat::encodeIsByteExact()
{
    QFETCH(QString, codec);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // Comparing as spaced hex makes a failure print both byte sequences readably instead of as raw
    // binary.
    QCOMPARE(encode(text, codec).toHex(' '), bytes.toHex(' '));
    // Decoding must give the text back, except in the row whose expected bytes contain '?'. The
    // substitute cannot be turned back into the lost letter, so "a?" is expected there.
    QCOMPARE(decode(bytes, codec), bytes.contains('?') ? QStringLiteral("a?") : text);
}

void TestCsvFormat::encodePiecesWritesNoMarkInTheMiddle()
{
    // The export encodes line by line through one encoder: a mark must not
    // appear before the first line or any later one.
    for (const QString &codec : encodingNames()) {
        Encoder encoder(codec);
        // Encoding two lines through one Encoder must give the same bytes as one free encode call
        // on both lines joined, so nothing is inserted between the pieces.
        const QByteArray whole = encoder.encode(QStringLiteral("\"a\"\r\n"))
            + encoder.encode(QStringLiteral("\"b\"\r\n"));
        QCOMPARE(whole, encode(QStringLiteral("\"a\"\r\n\"b\"\r\n"), codec));
        // None of the three byte order marks (UTF-8, UTF-16LE, UTF-16BE) may appear at the start
        // either.
        QVERIFY2(!whole.startsWith("\xEF\xBB\xBF") && !whole.startsWith("\xFF\xFE")
                     && !whole.startsWith("\xFE\xFF"),
                 qPrintable(codec));
    }
}

void TestCsvFormat::decodeDropsByteOrderMark()
{
    // decode strips a leading mark of the named encoding, leaving only the quoted text.
    QCOMPARE(decode(QByteArray("\xEF\xBB\xBF\"a\""), QStringLiteral("UTF-8")),
             QStringLiteral("\"a\""));
    QCOMPARE(decode(QByteArray("\xFF\xFE\"\0", 4), QStringLiteral("UTF-16LE")),
             QStringLiteral("\""));
    // With an FE FF mark, plain "UTF-16" is read big-endian, so the mark decides the byte order
    // even though encode writes plain UTF-16 little-endian.
    QCOMPARE(decode(QByteArray("\xFE\xFF\0\"", 4), QStringLiteral("UTF-16")), QStringLiteral("\""));
}

void TestCsvFormat::quoteAndLine_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("line");

    // csvLine quotes every field, even plain letters, and ends the line with CRLF.
    QTest::newRow("comma") << QStringList { "a", "b" } << ","
                           << "\"a\",\"b\"\r\n";
    QTest::newRow("tab") << QStringList { "a", "", "c" } << "\t"
                         << "\"a\"\t\"\"\t\"c\"\r\n";
    // Each quote inside a value is doubled before the value is enclosed. For example, say "hi"
    // becomes "say ""hi""", and a lone quote becomes four quotes.
    QTest::newRow("quotes doubled") << QStringList { "say \"hi\"", "\"" } << ";"
                                    << "\"say \"\"hi\"\"\";\"\"\"\"\r\n";
    // The value ""x" doubles to """"x"" and then gains the enclosing quotes, giving five quotes, x
    // and three quotes.
    QTest::newRow("quotes at both ends and in a run")
        << QStringList { "\"\"x\"", "a\"\"\"b" } << ","
        << "\"\"\"\"\"x\"\"\",\"a\"\"\"\"\"\"b\"\r\n";
    // Delimiters and line breaks inside a value are written as they are; the quoting alone
    // protects them.
    QTest::newRow("delimiter and line breaks unchanged") << QStringList { "a,b", "l1\r\nl2" } << ","
                                                         << "\"a,b\",\"l1\r\nl2\"\r\n";
    // An empty list writes no field, only the CRLF.
    QTest::newRow("no field") << QStringList() << ","
                              << "\r\n";
}

void TestCsvFormat::quoteAndLine()
{
    QFETCH(QStringList, values);
    QFETCH(QString, delimiter);
    QFETCH(QString, line);
    // Only the first character of the delimiter column is used, because csvLine takes a single
    // QChar.
    QCOMPARE(csvLine(values, delimiter.at(0)), line);
}

void TestCsvFormat::detectDelimiter_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("delimiter");

    // When the first line holds no tab, semicolon or comma, the tab is returned.
    QTest::newRow("none gives tab") << QByteArray("\"title\"\r\n") << "\t";
    QTest::newRow("commas") << QByteArray("\"a\",\"b\",\"c\"\r\n") << ",";
    QTest::newRow("semicolons") << QByteArray("a;b;c,d\n") << ";";
    // Ties are broken in this order: tab first, then semicolon, then comma.
    QTest::newRow("tab wins ties") << QByteArray("a\tb,c\n") << "\t";
    QTest::newRow("semicolon beats comma on a tie") << QByteArray("a;b,c\n") << ";";
    // Only the first line counts, so the four semicolons on the second line lose to the single
    // comma on the first.
    QTest::newRow("only the first line counts") << QByteArray("a,b\nc;d;e;f\n") << ",";
    // Characters inside quotes are counted too, so the two quoted semicolons beat the one comma
    // outside.
    QTest::newRow("quotes not considered") << QByteArray("\"a;b;c\",d\n") << ";";
    // This is 20000 bytes with no line break: a comma at offset 10 and semicolons at offsets 16380
    // to 16382. Only the first 16375 bytes are examined, so the semicolons are never seen and the
    // comma wins.
    QByteArray longLine(20000, 'x');
    longLine.replace(16380, 3, ";;;");
    longLine.replace(10, 1, ",");
    QTest::newRow("first 16375 bytes only") << longLine << ",";
}

void TestCsvFormat::detectDelimiter()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, delimiter);
    // detectDelimiter works on raw bytes, before any decoding, and returns a QChar.
    QCOMPARE(QString(CsvFormat::detectDelimiter(start)), delimiter);
}

namespace {

// The cells of every line as Reader gives them over the whole decoded text.
QList<QStringList> wholeTextLines(const QByteArray &bytes, const QString &codec, QChar delimiter)
{
    // Decodes all bytes at once, dropping any mark, to give the reference that block-by-block
    // reading must match.
    const QString text = decode(bytes, codec);
    Reader reader(text, delimiter);
    // The cells are QStringRef views into text, so each is copied to a QString while text is still
    // alive.
    QVector<QStringRef> cells;
    QList<QStringList> lines;
    // Each call fills cells with one line's cells and returns false once no line is left.
    while (reader.next(&cells)) {
        QStringList line;
        for (const QStringRef &cell : qAsConst(cells))
            line.append(cell.toString());
        lines.append(line);
    }
    return lines;
}

} // namespace

void TestCsvFormat::lineReaderMatchesTheWholeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("codec");

    // The texts cover quoted lines, LF, CR and empty lines, delimiters and breaks inside quotes,
    // leading breaks, non-Latin characters, a quote left open to the end, and a single cell.
    const QStringList texts {
        "\"a\",\"b\"\r\n\"A\",\"B\"\r\n\"1\",\"x\"\r\n",
        "a,b\n\nA,B\r\r1,2\n\r\n3,4",
        "a,b\nA,B\n\"x,y\",\"l1\r\nl2\"\n\"\r\n\r\n\",z",
        "\r\n\r\nleading,breaks\n",
        QStringLiteral("\u0436,\"\u4e2d\r\n\u0436\",\u00e9\n\u20ac\u20ac,\"\"\"\"\n"),
        "no final break,\"open quote\nto the end",
        "x",
    };
    const char *codecs[] = { "UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "Windows-1251" };
    // Seven texts times five encodings give 35 rows, each named by text index and codec.
    for (int t = 0; t < texts.size(); ++t) {
        for (const char *codec : codecs)
            QTest::addRow("text %d, %s", t, codec) << texts.at(t) << QString::fromLatin1(codec);
    }
}

// Block by block, with every block size down to a byte (a character, a
// line break or a quoted stretch split between blocks), the lines and cells
// are those of the whole text at once.
void TestCsvFormat::lineReaderMatchesTheWholeText()
{
    QFETCH(QString, text);
    QFETCH(QString, codec);
    QByteArray bytes = encode(text, codec);
    // A UTF-8 mark is prepended so that both readers must drop it; encode itself writes no mark.
    if (codec == QLatin1String("UTF-8"))
        bytes.prepend("\xEF\xBB\xBF");
    // The reference runs Reader over the whole decoded text, where a quoted line break stays
    // inside its cell.
    const QList<QStringList> expected = wholeTextLines(bytes, codec, QLatin1Char(','));
    // Block sizes down to one byte split multi-byte characters, CRLF pairs and quoted stretches
    // across blocks. The last size is LineReader's default.
    for (const int block : { 1, 2, 3, 7, 64, LineReader::defaultBlockBytes }) {
        // Each block size gets a fresh QBuffer over the same bytes, read from the start.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        LineReader lines(&buffer, codec, block);
        QList<QStringList> got;
        QString line;
        QVector<QStringRef> cells;
        // next yields one logical line at a time, including any line breaks inside quotes, so one
        // Reader call over that line gives all of its cells.
        while (lines.next(&line)) {
            // The cells are views into line, so they are copied before the next lines.next call
            // overwrites it.
            Reader(line, QLatin1Char(',')).next(&cells);
            QStringList values;
            for (const QStringRef &cell : qAsConst(cells))
                values.append(cell.toString());
            got.append(values);
        }
        // After the last line, every byte must have been consumed, the mark included.
        QCOMPARE(lines.bytesRead(), qint64(bytes.size()));
        // The block size goes into the failure message because each row runs with six sizes.
        QVERIFY2(got == expected, qPrintable(QStringLiteral("block %1").arg(block)));
    }
}

void TestCsvFormat::tokenize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<QStringList>>("rows");

    // tokenize takes the first line as the header and skips the second, so rows start at the third
    // line. The cells keep their quotes until cleanCell removes them.
    const QStringList ab { "a", "b" };
    QTest::newRow("as written") << "\"a\",\"b\"\r\n\"A\",\"B\"\r\n\"1\",\"x\"\r\n"
                                << ab << QList<QStringList> { { "\"1\"", "\"x\"" } };
    // LF, CR and CRLF each end a line, and empty lines are skipped, leaving the rows 1,2 and 3,4.
    QTest::newRow("LF, CR and empty lines end one line")
        << "a,b\n\nA,B\r\r1,2\n\r\n3,4" << ab << QList<QStringList> { { "1", "2" }, { "3", "4" } };
    QTest::newRow("delimiter and line breaks inside quotes")
        << "a,b\nA,B\n\"x,y\",\"l1\r\nl2\"\n"
        << ab << QList<QStringList> { { "\"x,y\"", "\"l1\r\nl2\"" } };
    // A quote inside an unquoted cell starts a quoted stretch, so the comma after it belongs to
    // the cell up to the closing quote.
    QTest::newRow("quote in an unquoted cell opens a stretch")
        << "a,b\nA,B\n5\" x,y\",z\n"
        << ab << QList<QStringList> { { "5\" x,y\"", "z" } };
    // With only a header and a second line there are no rows, even when the final break is
    // missing.
    QTest::newRow("two lines only") << "\"a\",\"b\"\r\n\"A\",\"B\"" << ab << QList<QStringList>();
    // A final line break must not add an item of defaults to a one-column file.
    QTest::newRow("one column with a final line break")
        << "\"a\"\r\n\"A\"\r\n\"1\"\r\n\"\"\r\n"
        << QStringList { "a" } << QList<QStringList> { { "\"1\"" }, { "\"\"" } };
    // A last line without a line break still becomes a row.
    QTest::newRow("last line without a break")
        << "a\nA\n1\n2" << QStringList { "a" } << QList<QStringList> { { "1" }, { "2" } };
    // U+2028, the curly quote U+201C and the fullwidth comma U+FF0C stay plain characters rather
    // than acting as a line break, quote or delimiter.
    QTest::newRow("wide characters never act")
        << QStringLiteral("a\x2028,b\nA,B\n\x201C,\xFF0C\n")
        << QStringList { QStringLiteral("a\x2028"), QStringLiteral("b") }
        << QList<QStringList> { { QStringLiteral("\x201C"), QStringLiteral("\xFF0C") } };
}

void TestCsvFormat::tokenize()
{
    QFETCH(QString, text);
    QFETCH(QStringList, header);
    QFETCH(QList<QStringList>, rows);
    const Table table = CsvFormat::tokenize(text, QLatin1Char(','));
    QCOMPARE(table.header, header);
    QCOMPARE(table.rows, rows);
}

void TestCsvFormat::cleanCell_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "abc"
                           << "abc";
    // The enclosing quotes are removed.
    QTest::newRow("quoted") << "\"abc\""
                            << "abc";
    // A doubled quote inside becomes a single quote.
    QTest::newRow("doubled quote") << "\"a\"\"b\""
                                   << "a\"b";
    QTest::newRow("two quotes are empty") << "\"\""
                                          << "";
    // Of three leading quotes, the first encloses and the next two are a doubled quote, leaving
    // "abc.
    QTest::newRow("quote first") << "\"\"\"abc\""
                                 << "\"abc";
    QTest::newRow("quote last") << "\"abc\"\"\""
                                << "abc\"";
    // Outside a quoted cell, a lone quote opens or closes a stretch and is itself dropped, so 5"
    // x,y" gives 5 x,y.
    QTest::newRow("inch mark stretch") << "5\" x,y\""
                                       << "5 x,y";
    // A doubled quote in an unquoted cell still becomes one quote.
    QTest::newRow("doubled quote unquoted") << "5\"\"x"
                                            << "5\"x";
    // The marker of the old reader is ordinary text.
    QTest::newRow("marker text stays") << "\"[\\{quote}]\""
                                       << "[\\{quote}]";
}

void TestCsvFormat::cleanCell()
{
    QFETCH(QString, cell);
    QFETCH(QString, value);
    QCOMPARE(CsvFormat::cleanCell(cell), value);
}

void TestCsvFormat::quotesOnlyTextRoundTrips()
{
    // Values made only of quotes are the hardest case for quote doubling. Each is written as the
    // third line of a three-line file, and tokenizing then cleaning must give it back unchanged.
    for (const QString &text : { QStringLiteral("\""), QStringLiteral("\"\""),
                                 QStringLiteral("\"\"\""), QStringLiteral("\"a\"") }) {
        // The first two lines are the header and the skipped second line, so the value is the only
        // row.
        const QString file = csvLine({ QStringLiteral("id") }, QLatin1Char(','))
            + csvLine({ QStringLiteral("ID") }, QLatin1Char(','))
            + csvLine({ text }, QLatin1Char(','));
        const Table table = CsvFormat::tokenize(file, QLatin1Char(','));
        QCOMPARE(table.rows.size(), 1);
        QCOMPARE(CsvFormat::cleanCell(table.rows.at(0).at(0)), text);
    }
}

// Any values written as the export writes them read back unchanged, in every
// encoding that can hold them and with every delimiter.
void TestCsvFormat::randomValuesRoundTrip()
{
    // A fixed seed makes every run draw the same 300 tables, so any failure repeats.
    QRandomGenerator random(20261212);
    // The alphabet holds quotes, all three delimiters, CR, LF, é, the euro sign and the bracketed
    // marker text. é and € both exist in Windows-1252, so every value fits every codec used here.
    const QString alphabet = QStringLiteral("ab \",;\t\r\n\xE9\x20AC[\\{quote}]");
    const QList<QChar> delimiters { QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t') };
    for (int round = 0; round < 300; ++round) {
        // Each table has one to four columns.
        const int columns = 1 + random.bounded(4);
        QList<QStringList> rows;
        for (int r = 0; r < 1 + random.bounded(4); ++r) {
            QStringList values;
            for (int c = 0; c < columns; ++c) {
                QString value;
                for (int n = random.bounded(8); n > 0; --n)
                    value += alphabet.at(random.bounded(alphabet.size()));
                values.append(value);
            }
            rows.append(values);
        }
        const QChar delimiter = delimiters.at(random.bounded(delimiters.size()));
        QStringList ids;
        for (int c = 0; c < columns; ++c)
            ids.append(QStringLiteral("f%1").arg(c));
        // The ids are written twice because tokenize takes the first line as the header and skips
        // the second.
        QString text = csvLine(ids, delimiter) + csvLine(ids, delimiter);
        for (const QStringList &values : rows)
            text += csvLine(values, delimiter);
        // The round number cycles the codec through UTF-16BE, Windows-1252 and UTF-8.
        const QString codec = round % 3 == 0 ? QStringLiteral("UTF-16BE")
            : round % 3 == 1                 ? QStringLiteral("Windows-1252")
                                             : QStringLiteral("UTF-8");
        const QString decoded = decode(encode(text, codec), codec);
        QCOMPARE(decoded, text);
        // Detection runs on the encoded bytes, as it would on a file.
        const QChar detected = CsvFormat::detectDelimiter(encode(text, codec));
        // With one column, the first line holds no delimiter and detection falls back to tab, so
        // the check is made only for wider tables.
        if (columns > 1)
            QCOMPARE(detected, delimiter);
        // The known delimiter is passed rather than the detected one, so one-column tables are
        // split correctly too.
        const Table table = CsvFormat::tokenize(decoded, delimiter);
        QCOMPARE(table.header, ids);
        QCOMPARE(table.rows.size(), rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            // Every row must have exactly the column count, even when its values contain
            // delimiters, quotes or line breaks.
            QCOMPARE(table.rows.at(r).size(), columns);
            for (int c = 0; c < columns; ++c)
                QCOMPARE(CsvFormat::cleanCell(table.rows.at(r).at(c)), rows.at(r).at(c));
        }
    }
}

void TestCsvFormat::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Numbers are written with six significant digits, switch to an exponent for large or very
    // small values, and drop trailing zeros.
    QTest::newRow("exponent") << 1234567.0 << "1.23457e+06";
    QTest::newRow("hundred") << 100.0 << "100";
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("small") << 0.00001 << "1e-05";
    QTest::newRow("trailing zero") << 12.50 << "12.5";
    QTest::newRow("negative") << -5.0 << "-5";
    QTest::newRow("zero") << 0.0 << "0";
}

void TestCsvFormat::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CsvFormat::numberText(value), text);
}

void TestCsvFormat::parseNumber_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("value");

    QTest::newRow("negative keeps its sign") << "-5" << true << -5.0;
    // The six-digit exponent text reads back as 1234570, not as the 1234567 it came from.
    QTest::newRow("exponent kept") << "1.23457e+06" << true << 1234570.0;
    QTest::newRow("small exponent") << "1e-05" << true << 0.00001;
    QTest::newRow("spaces") << " 12.5 " << true << 12.5;
    // When both separators occur, the last one is the decimal mark and the other is grouping.
    QTest::newRow("comma decimal with point grouping") << "1.234,56" << true << 1234.56;
    QTest::newRow("point decimal with comma grouping") << "1,234.56" << true << 1234.56;
    // A single comma is taken as the decimal mark, so 1,234 gives 1.234.
    QTest::newRow("last separator is the point") << "1,234" << true << 1.234;
    // Currency signs and spaces are ignored, so "$ 1 234,5" reads as 1234.5.
    QTest::newRow("currency and grouping") << "$ 1 234,5" << true << 1234.5;
    QTest::newRow("foreign negative") << "-1.234,56" << true << -1234.56;
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\x0664\x0662") << true << 42.0;
    // Text without a digit, a lone separator, or "nan" is refused.
    QTest::newRow("no digit") << "abc" << false << 0.0;
    QTest::newRow("separator only") << "," << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0;
}

void TestCsvFormat::parseNumber()
{
    QFETCH(QString, cell);
    QFETCH(bool, read);
    QFETCH(double, value);
    // got starts at -999 so the test can see that a refused cell leaves the output untouched.
    double got = -999;
    QCOMPARE(CsvFormat::parseNumber(cell, &got), read);
    if (read)
        QCOMPARE(got, value);
    else
        QCOMPARE(got, -999.0);
}

void TestCsvFormat::parseInteger_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("value");
    // The fraction is cut toward zero, so 12,7 gives 12 and -12.7 gives -12.
    QTest::newRow("comma decimal truncated") << "12,7" << true << 12;
    QTest::newRow("negative toward zero") << "-12.7" << true << -12;
    // Values beyond the int range are held at the int maximum instead of overflowing.
    QTest::newRow("large held to int") << "1e12" << true << std::numeric_limits<int>::max();
    QTest::newRow("text") << "none" << false << 0;
}

void TestCsvFormat::parseInteger()
{
    QFETCH(QString, cell);
    QFETCH(bool, read);
    QFETCH(int, value);
    int got = -999;
    QCOMPARE(CsvFormat::parseInteger(cell, &got), read);
    if (read)
        QCOMPARE(got, value);
}

void TestCsvFormat::parseDate_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("packed");

    // The result packs year << 16 | month << 8 | day, so 17.05.2020 gives 132382720 + 1280 + 17 =
    // 132384017. Dots are accepted as separators even though the pattern uses slashes.
    QTest::newRow("dots, day first") << "17.05.2020"
                                     << "dd/MM/yyyy" << true << ((2020 << 16) | (5 << 8) | 17);
    // The pattern only sets the order of the three parts.
    QTest::newRow("month first") << "05/17/2020"
                                 << "MM/dd/yyyy" << true << ((2020 << 16) | (5 << 8) | 17);
    // Backslashes also separate parts, and one-digit months and days are accepted.
    QTest::newRow("year first, backslashes")
        << "2020\\5\\7"
        << "yyyy/MM/dd" << true << ((2020 << 16) | (5 << 8) | 7);
    // A hyphen stands for an unknown part and packs as 0.
    QTest::newRow("hyphen parts are 0, as written")
        << "-/05/2020"
        << "dd/MM/yyyy" << true << ((2020 << 16) | (5 << 8));
    QTest::newRow("all parts 0") << "-/-/-"
                                 << "MM/dd/yyyy" << true << 0;
    // Hyphens between digits do not separate parts here, so the cell does not give three parts and
    // is refused.
    QTest::newRow("one part keeps the default") << "2020-05-17"
                                                << "dd/MM/yyyy" << false << 0;
    // An empty pattern reads the parts as year, month, day.
    QTest::newRow("empty pattern reads year first") << "2021/03/04"
                                                    << "" << true << ((2021 << 16) | (3 << 8) | 4);
    // Each of day and month has eight bits in the packed value, so a day of 300 is refused rather
    // than spilling into the month.
    QTest::newRow("day beyond a byte") << "300/05/2020"
                                       << "dd/MM/yyyy" << false << 0;
}

void TestCsvFormat::parseDate()
{
    QFETCH(QString, cell);
    QFETCH(QString, format);
    QFETCH(bool, read);
    QFETCH(int, packed);
    qint32 got = -1;
    QCOMPARE(CsvFormat::parseDate(cell, format, &got), read);
    if (read)
        QCOMPARE(got, packed);
}

void TestCsvFormat::parseTags_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QList<int>>("tags");

    // Tag names are separated by semicolons, and the result holds the indexes of matching names. A
    // trailing separator adds nothing.
    QTest::newRow("as written") << "Mint; Mixed; " << QList<int> { 0, 2 };
    // Matching ignores case and any spaces around each name.
    QTest::newRow("case and extra spaces") << "  mINT ;used   " << QList<int> { 0, 1 };
    QTest::newRow("unknown dropped") << "Mint; Gold" << QList<int> { 0 };
    // A known name that contains a semicolon, A;B, is matched as one tag instead of being split.
    QTest::newRow("name with a semicolon") << "Mint; A;B; " << QList<int> { 0, 3 };
    // Runs of inner spaces are collapsed on both sides, so "very  fine" matches " Very fine ".
    QTest::newRow("name with inner spaces") << "very  fine; " << QList<int> { 4 };
    QTest::newRow("empty") << "" << QList<int>();
}

void TestCsvFormat::parseTags()
{
    QFETCH(QString, cell);
    QFETCH(QList<int>, tags);
    // Index 3 contains the separator and index 4 has spaces at both ends, to exercise both rules.
    const QVector<QString> names { QStringLiteral("Mint"), QStringLiteral("Used"),
                                   QStringLiteral("Mixed"), QStringLiteral("A;B"),
                                   QStringLiteral(" Very fine ") };
    QCOMPARE(CsvFormat::parseTags(cell, names), tags);
}

void TestCsvFormat::parseRating_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("rating");
    // A rating may be a row of asterisks or stars, with spaces between them ignored, or a number.
    QTest::newRow("asterisks") << "***" << true << 3;
    QTest::newRow("spaced asterisks") << "* * *" << true << 3;
    QTest::newRow("stars") << QStringLiteral("\x2605\x2605") << true << 2;
    QTest::newRow("number") << "4" << true << 4;
    // Text that is not a number counts its characters, so "four" gives 4.
    QTest::newRow("word counts characters") << "four" << true << 4;
    // Results are held within 0 to maxRating, so 9 gives the maximum and -2 gives 0.
    QTest::newRow("held to the range") << "9" << true << CsvFormat::maxRating;
    QTest::newRow("negative held to 0") << "-2" << true << 0;
    // A cell of spaces only is refused.
    QTest::newRow("spaces only") << "   " << false << 0;
}

void TestCsvFormat::parseRating()
{
    QFETCH(QString, cell);
    QFETCH(bool, read);
    QFETCH(int, rating);
    int got = -1;
    QCOMPARE(CsvFormat::parseRating(cell, &got), read);
    if (read)
        QCOMPARE(got, rating);
}

void TestCsvFormat::parseLocation_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    // The first two numbers are the latitude and longitude; they may be separated by a comma,
    // semicolon or spaces, and keep their signs.
    QTest::newRow("signs kept") << "-33.86, 151.21" << true << -33.86 << 151.21;
    QTest::newRow("as written") << "48.85; -2.35" << true << 48.85 << -2.35;
    QTest::newRow("exponent") << "1e-05; 0" << true << 0.00001 << 0.0;
    // Numbers after the second are ignored.
    QTest::newRow("further parts ignored") << "1 2 3" << true << 1.0 << 2.0;
    // A single number is refused.
    QTest::newRow("one number keeps the default") << "12.5" << false << 0.0 << 0.0;
}

void TestCsvFormat::parseLocation()
{
    QFETCH(QString, cell);
    QFETCH(bool, read);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    double lat = -1;
    double lon = -1;
    QCOMPARE(CsvFormat::parseLocation(cell, &lat, &lon), read);
    if (read) {
        QCOMPARE(lat, latitude);
        QCOMPARE(lon, longitude);
    }
}

void TestCsvFormat::parseTime_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("packed");
    // Times pack hour << 16 | minute << 8 | second, so 10:30 is 655360 + 7680 = 663040 and
    // 10:30:15 is 663055.
    const int tenThirty = (10 << 16) | (30 << 8);
    QTest::newRow("HH:mm") << "10:30" << true << tenThirty;
    QTest::newRow("HH:mm:ss") << "10:30:15" << true << (tenThirty | 15);
    // The export writes the packed integer, so a plain integer is taken as the packed value
    // directly.
    QTest::newRow("as the export writes it")
        << QString::number(tenThirty | 15) << true << (tenThirty | 15);
    // A negative integer is kept as it is as well.
    QTest::newRow("stored invalid time written back") << "-65793" << true << -65793;
    // An hour of 25 is refused.
    QTest::newRow("hour out of range") << "25:00" << false << 0;
    QTest::newRow("text keeps the default") << "noon" << false << 0;
}

void TestCsvFormat::parseTime()
{
    QFETCH(QString, cell);
    QFETCH(bool, read);
    QFETCH(int, packed);
    qint32 got = 12345;
    QCOMPARE(CsvFormat::parseTime(cell, &got), read);
    // A refused cell must leave 12345 in place; an accepted one must give the packed value.
    QCOMPARE(got, read ? packed : 12345);
}

void TestCsvFormat::imagePaths_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("paths");
    // The cell holds one path per line, and relative paths are joined to the base folder passed as
    // the second argument.
    QTest::newRow("as written") << "img1.jpg\r\nimg2.PNG\r\n"
                                << QStringList { "/base/img1.jpg", "/base/img2.PNG" };
    // Absolute paths are kept as they are, and the two characters backslash and r before a line
    // break are removed.
    QTest::newRow("absolute and literal backslash r")
        << "/pics/a.jpeg\\r\nsub/b.gif" << QStringList { "/pics/a.jpeg", "/base/sub/b.gif" };
    // The extension test looks only at the ending, so photojpg without a dot counts as an image.
    QTest::newRow("ending without a dot") << "photojpg\n" << QStringList { "/base/photojpg" };
    // Files with other endings, such as .txt, are dropped. Endings match regardless of case, as
    // img2.PNG shows.
    QTest::newRow("other files ignored") << "notes.txt\na.bmp" << QStringList { "/base/a.bmp" };
}

void TestCsvFormat::imagePaths()
{
    QFETCH(QString, cell);
    QFETCH(QStringList, paths);
    QCOMPARE(CsvFormat::imagePaths(cell, QStringLiteral("/base/")), paths);
}

void TestCsvFormat::insideFolderFollowsLinksAndDots()
{
    // Builds csv/sub and other/p.jpg inside a temporary folder, plus csv/link.jpg as a link to the
    // picture outside csv.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.path() + QStringLiteral("/csv/");
    const QString other = dir.path() + QStringLiteral("/other/");
    QVERIFY(QDir().mkpath(base + QStringLiteral("sub")));
    QVERIFY(QDir().mkpath(other));
    QFile picture(other + QStringLiteral("p.jpg"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.close();
    QVERIFY(QFile::link(other + QStringLiteral("p.jpg"), base + QStringLiteral("link.jpg")));

    // Paths that do not exist yet count as inside, whether directly in the folder or in a
    // subfolder.
    QVERIFY(isInsideFolder(base + QStringLiteral("sub/a.jpg"), base));
    QVERIFY(isInsideFolder(base + QStringLiteral("a.jpg"), base));
    // ".." is resolved before comparing, so csv/../other lies outside.
    QVERIFY(!isInsideFolder(base + QStringLiteral("../other/p.jpg"), base));
    QVERIFY(!isInsideFolder(other + QStringLiteral("p.jpg"), base));
    // A link inside the folder whose target lies outside is refused, so links are followed to
    // their target.
    QVERIFY(!isInsideFolder(base + QStringLiteral("link.jpg"), base));
    // A sibling folder whose name starts with csv is outside as well.
    QVERIFY(!isInsideFolder(dir.path() + QStringLiteral("/csvx/a.jpg"), base));
}

// QTEST_GUILESS_MAIN supplies a main that runs every slot under a QCoreApplication. The moc
// include provides the meta-object code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestCsvFormat)
#include "tst_csvformat.moc"
