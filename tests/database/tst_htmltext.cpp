/*
 * Tests the bracket-code converter, the HTML sanitizer, search-hit marking and the styled-text
 * builder through table-driven rows and seeded random text. Bracket-code results are checked both
 * against fixed strings and against referenceConversion and referencePass, for full conversion and
 * for a single pass. Sanitizer rows compare HtmlText::sanitize output and require a second
 * sanitize to leave it unchanged; a random round also requires joining the html of HtmlText::split
 * tokens to equal sanitize. Marking goes through addSelectBackground and addFilterSelectBackground
 * on a QuickSearchDb fixture, whose filter state and document properties decide whether and how
 * hits are marked. styleToHtml cases check wrapper markup, alignment, font styling, escaping, and
 * that text marked first and styled afterwards keeps its highlight spans.
 */
#include "bbcodereference.h"
#include "cdatafile.h"
#include "htmltext.h"
#include "testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

// Bracket codes, escaping of record text, search-hit marking and styled text.

using DF = CDataFile;

namespace {

// Highlight colour passed to every marking call; hit() writes the same value into its span, so the
// two must change together or every expected string stops matching.
const QString kColor = QStringLiteral("#F6CA29");

// Builds the span the marking functions are expected to put around one hit; html goes in
// unchanged, so callers pass text already escaped, e.g. "&amp;" for a found ampersand.
QString hit(const QString &html)
{
    return QLatin1String("<span style=\"background-color: #F6CA29\">") + html
        + QLatin1String("</span>");
}

// A database whose quick search for word is in force.
class QuickSearchDb
{
public:
    // A null word, the default, leaves the database with no quick-search condition; any other word
    // adds one FILTERS_OP carrying it as both value and search value, and sets activeFilter to 1,
    // the value the quickSearchNotInForce rows call the quick search (0 is no filter, 2 a named
    // filter).
    explicit QuickSearchDb(const QString &word = QString())
        : db(nullptr, nullptr, false)
    {
        // isNull rather than isEmpty, so only the default argument skips the condition.
        if (word.isNull())
            return;
        DF::FILTERS_OP op;
        op.value = word;
        op.searchValue = word;
        db.quickFilter.ops.append(op);
        db.activeFilter = 1;
    }

    // Both properties are needed: markHitsInFoldedCopy shows that "Ignore diaeresis" alone still
    // leaves accented text unmarked, and only adding searchedString marks hits found in the folded
    // copy.
    void ignoreDiacritics(const QString &searched)
    {
        db.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
        db.doc.props.insert(QStringLiteral("searchedString"), searched);
    }

    // Declared before db, so it is constructed first and destroyed last; members are built in
    // declaration order whatever the initializer list says.
    TestSupport::KnHome home;
    DF db;
};

// Texts made mostly of the characters that bracket codes are built from.
QString randomCodeText(QRandomGenerator &random, int maxLength)
{
    // clang-format off
    static const QStringList pieces = {
        QStringLiteral("["),    QStringLiteral("]"),    QStringLiteral("/"),
        QStringLiteral("b"),    QStringLiteral("i"),    QStringLiteral("s"),
        QStringLiteral("u"),    QStringLiteral("x"),    QStringLiteral("1"),
        QStringLiteral("B"),    QStringLiteral("<"),    QStringLiteral("\n"),
        QStringLiteral("[b]"),  QStringLiteral("[/b]"), QStringLiteral("[i]"),
        QStringLiteral("[/i]"), QStringLiteral("[/]"),  QStringLiteral("[/[]]"),
        QString::fromUtf8("\xF0\x9F\x98\x80"), // a character outside the BMP
    };
    // clang-format on
    QString text;
    // length lies in 0..maxLength, and whole pieces are appended until size reaches it, so the
    // text can overrun: at size 23 with length 24, adding "[/[]]" gives 28. size counts UTF-16
    // units, so the emoji piece counts as 2.
    const int length = random.bounded(maxLength + 1);
    while (text.size() < length)
        text += pieces.at(random.bounded(pieces.size()));
    return text;
}

} // namespace

namespace {

// A plain PNG of the size, in Base64. Large sizes compress to little.
QString pngBase64(const QSize &size)
{
    // A one-bit image filled with a single value compresses to a few bytes, so even 12000 by 9000
    // stays a short Base64 string while its header still states the full dimensions.
    QImage image(size, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// QtTest runs each private slot as a test; for a slot with a matching _data slot it runs the test
// once per newRow, and QFETCH reads that row's columns.
class tst_HtmlText : public QObject
{
    Q_OBJECT

private slots:
    void bbCodes_data();
    void bbCodes();
    void bbCodeSinglePass_data();
    void bbCodeSinglePass();
    void bbCodesEndOnLongUnconvertibleText();
    void bbCodesMatchPassByPassConversion_data();
    void bbCodesMatchPassByPassConversion();
    void bbCodesMatchPassByPassConversionOnRandomText();
    void bbCodesDeeplyNested();

    void sanitize_data();
    void sanitize();
    void sanitizeKeepsLocalFileLinks_data();
    void sanitizeKeepsLocalFileLinks();
    void sanitizeRichDescriptions_data();
    void sanitizeRichDescriptions();
    void sanitizeKeepsPicturesInsideOwnFolderOnly_data();
    void sanitizeKeepsPicturesInsideOwnFolderOnly();
    void sanitizeIsItsTokensAndTwiceChangesNothing();

    void markHits_data();
    void markHits();
    void markHitsInFoldedCopy();
    void markHitsEscapesColour();
    void markHitsWithoutDatabase();

    void quickSearchMarking();
    void quickSearchNotInForce_data();
    void quickSearchNotInForce();

    void styleToHtmlFragmentAndPage();
    void styleToHtmlAlignment_data();
    void styleToHtmlAlignment();
    void styleToHtmlEmphasisAndSize();
    void styleToHtmlEscapesText();
    void styleToHtmlFontFamilyWithQuotes();
    void styleToHtmlConvertsBracketCodesBeforeSanitizing_data();
    void styleToHtmlConvertsBracketCodesBeforeSanitizing();
    void markedTextSurvivesStyling();
};

// ---- Bracket codes ------------------------------------------------------------

void tst_HtmlText::bbCodes_data()
{
    // Each row gives the input and the text after conversion has run to its end.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bold") << "[b]x[/b]"
                          << "<b>x</b>";
    QTest::newRow("struck") << "[s]x[/s]"
                            << "<s>x</s>";
    QTest::newRow("empty pair") << "[b][/b]"
                                << "<b></b>";
    // The letters of an opening and a closing code need not match: both sides still become tags.
    QTest::newRow("mixed letters") << "[b]x[/i]"
                                   << "<b>x</i>";
    QTest::newRow("unclosed") << "[b]x"
                              << "[b]x";
    // A closing bracket inside the content stops the pair from being taken as one.
    QTest::newRow("bracket inside") << "[b]a]b[/b]"
                                    << "[b]a]b[/b]";
    // Here only the opening code converts; the closing "[/b]" after "[c" stays as written.
    QTest::newRow("opening only converted") << "[b]a[c[/b]"
                                            << "<b>a[c[/b]";
    // The reverse case: an unknown opening code stays while the closing one converts.
    QTest::newRow("closing only converted") << "[x]t[/b]"
                                            << "[x]t</b>";
    // Digits, capitals and names longer than one letter never form a code.
    QTest::newRow("digits are no codes") << "[1]x[/1]"
                                         << "[1]x[/1]";
    QTest::newRow("upper case is no code") << "[B]x[/B]"
                                           << "[B]x[/B]";
    QTest::newRow("other letters") << "[a]x[/a]"
                                   << "[a]x[/a]";
    QTest::newRow("long names") << "[url]x[/url]"
                                << "[url]x[/url]";
    QTest::newRow("candidate converting nothing") << "[x]a[b[/y]"
                                                  << "[x]a[b[/y]";
    QTest::newRow("two identical pairs") << "[b]x[/b] and [b]x[/b]"
                                         << "<b>x</b> and <b>x</b>";
    QTest::newRow("nested") << "[b][i]x[/i][/b]"
                            << "<b><i>x</i></b>";
    QTest::newRow("deeply nested") << "[b][i][u][s]x[/s][/u][/i][/b]"
                                   << "<b><i><u><s>x</s></u></i></b>";
    QTest::newRow("nested beside plain") << "[u]a [i]b[/i] c[/u] [s]d[/s]"
                                         << "<u>a <i>b</i> c</u> <s>d</s>";
    QTest::newRow("line feed inside") << "[i]a\nb[/i]"
                                      << "<i>a\nb</i>";
    // An inner pair converts even though the outer upper-case pair never does.
    QTest::newRow("nested with unconvertible outer") << "[B][i]x[/i][/B]"
                                                     << "[B]<i>x</i>[/B]";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_HtmlText::bbCodes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The one-argument overload repeats passes and returns the final text.
    QCOMPARE(DF::replaceBBcodesByTags(text), expected);
}

void tst_HtmlText::bbCodeSinglePass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // found reports whether a pass saw any candidate, which is not the same as changing the text:
    // the "candidate not converted" row returns its text unchanged with found true.
    QTest::addColumn<bool>("found");
    // One pass converts only the innermost pair; the outer one needs the following pass, as the
    // "second level" row shows.
    QTest::newRow("innermost first") << "[b][i]x[/i][/b]"
                                     << "[b]<i>x</i>[/b]" << true;
    QTest::newRow("second level") << "[b]<i>x</i>[/b]"
                                  << "<b><i>x</i></b>" << true;
    QTest::newRow("no candidate") << "<b><i>x</i></b>"
                                  << "<b><i>x</i></b>" << false;
    QTest::newRow("candidate not converted") << "[B]x[/B]"
                                             << "[B]x[/B]" << true;
    QTest::newRow("plain") << "plain"
                           << "plain" << false;
}

void tst_HtmlText::bbCodeSinglePass()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, found);
    // flag starts as the opposite of the expected value, so the second compare proves the call
    // writes it rather than leaving it alone.
    bool flag = !found;
    QCOMPARE(DF::replaceBBcodesByTags(text, flag), expected);
    QCOMPARE(flag, found);
}

// Every pass finds candidates here and converts none; the repetition must end.
void tst_HtmlText::bbCodesEndOnLongUnconvertibleText()
{
    QString text;
    // 2000 copies of a 16-character unit give 32000 characters; if passes kept going while
    // candidates were found, this call would never return, so it also checks that the repetition
    // stops.
    for (int k = 0; k < 2000; ++k)
        text += QLatin1String("[x]a[/y][B]b[/B]");
    QCOMPARE(DF::replaceBBcodesByTags(text), text);
}

void tst_HtmlText::bbCodesMatchPassByPassConversion_data()
{
    QTest::addColumn<QString>("text");
    // Cases where candidates touch, overlap in the pattern's eyes or change
    // from one pass to the next.
    QTest::newRow("closing codes reached one per pass") << "[x]a[/b]b[/i]c[/u]";
    // Each of these rows holds only input; the expected text comes from the reference functions in
    // bbcodereference.h.
    QTest::newRow("closing code followed by bracket") << "[b]x[/]][b]y[/b]";
    QTest::newRow("opening code closing in a bracket") << "[x][/[]][/[]]x[/b]";
    QTest::newRow("bracket letters") << "[]][[][/]][b][/[][/b]]";
    QTest::newRow("nested with mixed letters") << "[b][i][x]a[/i][/b][/u]";
    // The emoji takes two UTF-16 units, so code matching must not treat it as one letter between
    // brackets.
    QTest::newRow("character outside the BMP as letter")
        << QString::fromUtf8("[\xF0\x9F\x98\x80]x[/b] [b]y[/\xF0\x9F\x98\x80]");
    // A high surrogate with no partner in front of a valid pair.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("[b]x[/b]");
    QTest::newRow("digits around") << "[b]1[/1][1]x[/b][b]2[/b]";
    // Found by fuzzing: a conversion at the first character looked before the
    // start of the text for the anchors to look at again.
    QTest::newRow("conversion at the very start")
        << "[b]x[/b] <img src=\"data:image/png;base64,AAAA\"> <font color=red>y</font>";
}

void tst_HtmlText::bbCodesMatchPassByPassConversion()
{
    QFETCH(QString, text);
    // Checks the full conversion and then one pass with its found flag, both against the
    // reference.
    QCOMPARE(DF::replaceBBcodesByTags(text), referenceConversion(text));
    bool found = false;
    bool referenceFound = false;
    QCOMPARE(DF::replaceBBcodesByTags(text, found), referencePass(text, referenceFound));
    QCOMPARE(found, referenceFound);
}

void tst_HtmlText::bbCodesMatchPassByPassConversionOnRandomText()
{
    // A fixed seed makes every run produce the same texts, so a failure can be reproduced and
    // added as a data row.
    QRandomGenerator random(20261212);
    for (int round = 0; round < 20000; ++round) {
        // The first 10000 rounds use texts of at most 24 units, which hit small corner cases
        // often; the rest go up to 120 to build longer chains.
        const QString text = randomCodeText(random, round < 10000 ? 24 : 120);
        const QString expected = referenceConversion(text);
        const QString converted = DF::replaceBBcodesByTags(text);
        // QFAIL carries the input text so the failing case can be read off directly.
        if (converted != expected)
            QFAIL(qPrintable(QStringLiteral("\"%1\" gave \"%2\", expected \"%3\"")
                                 .arg(text, converted, expected)));
        bool found = false;
        bool referenceFound = false;
        const QString once = DF::replaceBBcodesByTags(text, found);
        if (once != referencePass(text, referenceFound) || found != referenceFound)
            QFAIL(qPrintable(QStringLiteral("one pass over \"%1\" differs").arg(text)));
    }
}

// 168 KB of nested codes took one pass per level; all levels convert.
void tst_HtmlText::bbCodesDeeplyNested()
{
    // 12000 levels give 12000*3 + 1 + 12000*4 = 84001 characters, which at two bytes per QChar is
    // the 168 KB named above.
    const int depth = 12000;
    QString text;
    for (int level = 0; level < depth; ++level)
        text += QLatin1String("[b]");
    text += QLatin1Char('x');
    for (int level = 0; level < depth; ++level)
        text += QLatin1String("[/b]");
    QString expected;
    for (int level = 0; level < depth; ++level)
        expected += QLatin1String("<b>");
    expected += QLatin1Char('x');
    for (int level = 0; level < depth; ++level)
        expected += QLatin1String("</b>");
    QCOMPARE(DF::replaceBBcodesByTags(text), expected);
}

// ---- Escaping -----------------------------------------------------------------

void tst_HtmlText::sanitize_data()
{
    // Each row gives raw text and the sanitized result; the test also checks that sanitizing that
    // result again changes nothing.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("plain") << "Red stamp" << "Red stamp";
    QTest::newRow("script") << "<script>alert(1)</script>"
                            << "&lt;script&gt;alert(1)&lt;/script&gt;";
    // With an unusable src and an event handler every attribute goes, leaving a bare tag.
    QTest::newRow("image with handler") << "<img src=x onerror=alert(1)>" << "<img>";
    QTest::newRow("ampersand") << "Tom & Jerry" << "Tom &amp; Jerry";
    // Both quote kinds are escaped in text: double as &quot;, single as &#39;.
    QTest::newRow("quotes") << "say \"hi\" it's" << "say &quot;hi&quot; it&#39;s";
    QTest::newRow("less than") << "a < b > c" << "a &lt; b &gt; c";
    // Known named and numeric entities are kept as written rather than escaped again, which keeps
    // a second pass unchanged.
    QTest::newRow("entities stay") << "&amp; &lt; &#9733; &#x2605; &nbsp;"
                                   << "&amp; &lt; &#9733; &#x2605; &nbsp;";
    // Unknown names, code point zero, a lone surrogate code and an empty numeric reference each
    // get their ampersand escaped.
    QTest::newRow("unknown entity") << "&bogus; &#0; &#xD800; &#;" 
                                    << "&amp;bogus; &amp;#0; &amp;#xD800; &amp;#;";
    QTest::newRow("allowed tags") << "<b>a</b><i>b</i><u>c</u><s>d</s><p>e</p>"
                                  << "<b>a</b><i>b</i><u>c</u><s>d</s><p>e</p>";
    QTest::newRow("tag names lower-cased") << "<B>x</B><BR>" << "<b>x</b><br>";
    // Self-closing "<br/>" and "<br />" become "<br>", while "</br>" is kept as it is.
    QTest::newRow("line breaks") << "a<br/>b<br />c</br>" << "a<br>b<br>c</br>";
    QTest::newRow("attributes dropped") << "<b onclick=\"evil()\" class=x>y</b>" << "<b>y</b>";
    QTest::newRow("unclosed tag") << "<b" << "&lt;b";
    // A tag cut off by another "<" is escaped up to that point, and the following tag is read
    // normally.
    QTest::newRow("tag broken by another") << "<b <i>x</i>" << "&lt;b <i>x</i>";
    QTest::newRow("unterminated quote") << "<a href=\"x>y" << "&lt;a href=&quot;x&gt;y";
    QTest::newRow("comment") << "<!-- x -->" << "&lt;!-- x --&gt;";
    QTest::newRow("web link") << "<a href=\"https://example.com/a?x=1&amp;y=2\">site</a>"
                              << "<a href=\"https://example.com/a?x=1&amp;y=2\">site</a>";
    // Single-quoted values are rewritten in double quotes and a blank inside the link becomes %20.
    QTest::newRow("link quoted singly, blank encoded")
        << "<a href='http://example.com/a b'>x</a>"
        << "<a href=\"http://example.com/a%20b\">x</a>";
    // Unquoted values gain double quotes, and target is among the attributes kept on links.
    QTest::newRow("link unquoted") << "<a href=https://example.com/x target=_blank>x</a>"
                                   << "<a href=\"https://example.com/x\" target=\"_blank\">x</a>";
    QTest::newRow("mail link") << "<a href=\"mailto:eva@example.com\">Eva</a>"
                               << "<a href=\"mailto:eva@example.com\">Eva</a>";
    QTest::newRow("attached file") << "<a href=\"custom-files:///list%20one.pdf\">list</a>"
                                   << "<a href=\"custom-files:///list%20one.pdf\">list</a>";
    // Of the attached-file forms, only three slashes followed by a path that stays inside its
    // folder survive; a parent step, an absolute path, a missing pair of slashes or a host each
    // drop href.
    QTest::newRow("attached file leaving its folder")
        << "<a href=\"custom-files:///../../secret\">x</a>" << "<a>x</a>";
    QTest::newRow("attached file by absolute path")
        << "<a href=\"custom-files:////etc/passwd\">x</a>" << "<a>x</a>";
    QTest::newRow("attached file without the slashes")
        << "<a href=\"custom-files:/etc/passwd\">x</a>" << "<a>x</a>";
    QTest::newRow("attached file on a host")
        << "<a href=\"custom-files://host/a.pdf\">x</a>" << "<a>x</a>";
    QTest::newRow("script link") << "<a href=\"javascript:alert(1)\">x</a>" << "<a>x</a>";
    // The scheme is checked after entities are decoded, so a letter written as a reference is
    // still caught.
    QTest::newRow("script link in entities")
        << "<a href=\"&#106;avascript:alert(1)\">x</a>" << "<a>x</a>";
    QTest::newRow("data link") << "<a href=\"data:text/html,<b>\">x</a>" << "<a>x</a>";
    QTest::newRow("ftp link") << "<a href=\"ftp://ftp.example.org/pub/a.zip\">a</a>"
                              << "<a href=\"ftp://ftp.example.org/pub/a.zip\">a</a>";
    // An ftp link must name a host to be kept.
    QTest::newRow("ftp link without host") << "<a href=\"ftp:///pub/a.zip\">a</a>"
                                           << "<a>a</a>";
    // Opened only after the user says yes to its path.
    QTest::newRow("file link without own folder") << "<a href=\"file:///etc/passwd\">x</a>"
                                                  << "<a href=\"file:///etc/passwd\">x</a>";
    // A file link naming a host loses its href, whereas one with three slashes is kept.
    QTest::newRow("file link on a host") << "<a href=\"file://server/share/a.pdf\">x</a>"
                                         << "<a>x</a>";
    QTest::newRow("gopher link") << "<a href=\"gopher://example.org/1\">x</a>" << "<a>x</a>";
    // A relative address has no scheme and is dropped.
    QTest::newRow("relative link") << "<a href=\"page.html\">x</a>" << "<a>x</a>";
    // A quote decoded from the address is percent-encoded as %22, and the blank as %20, so it
    // cannot close the attribute and start a new one.
    QTest::newRow("quote cannot leave the address")
        << "<a href=\"https://example.com/&quot; onmouseover=&quot;alert(1)\">x</a>"
        << "<a href=\"https://example.com/%22%20onmouseover=%22alert(1)\">x</a>";
    QTest::newRow("plain span style") << "<span style=\"color: red; font-weight: bold\">x</span>"
                                      << "<span style=\"color: red; font-weight: bold\">x</span>";
    // A style containing a function is removed whole rather than trimmed.
    QTest::newRow("style with a function") << "<span style=\"background: url(http://x/t.png)\">x</span>"
                                           << "<span>x</span>";
    QTest::newRow("style with an escape") << "<span style=\"color: \\72 ed\">x</span>"
                                          << "<span>x</span>";
    // sanitize leaves bracket codes alone; converting them is replaceBBcodesByTags's job.
    QTest::newRow("bracket codes untouched") << "[b]x[/b]" << "[b]x[/b]";
    // clang-format on
}

void tst_HtmlText::sanitize()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The first result is compared with the row; the second sanitize must reproduce it exactly.
    const QString once = HtmlText::sanitize(text);
    QCOMPARE(once, expected);
    // Helpers may pass text on to each other; a second pass changes nothing.
    QCOMPARE(HtmlText::sanitize(once), once);
}

// A link to a local file is kept wherever the file lies: the click asks
// before it opens one outside the database's folder. One on a host is not.
void tst_HtmlText::sanitizeKeepsLocalFileLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("kept");
    // The rows take /data/My Coins/Coins as the database's own folder; every local path is kept,
    // whether inside it or not.
    QTest::newRow("attached file") << "file:///data/My%20Coins/Coins/custom-files/a.pdf" << true;
    QTest::newRow("picture") << "file:///data/My%20Coins/Coins/img00000001.jpg" << true;
    QTest::newRow("other database") << "file:///data/My%20Coins/Coins2/a.pdf" << true;
    QTest::newRow("database file itself") << "file:///data/My%20Coins/Coins.skn" << true;
    QTest::newRow("parent step") << "file:///data/My%20Coins/Coins/../secret" << true;
    QTest::newRow("system file") << "file:///etc/passwd" << true;
    // What the Text editor writes for a file dropped and linked where it lies.
    QTest::newRow("dropped file linked in place") << "file:////home/eva/manual%231.pdf" << true;
    QTest::newRow("file on a host") << "file://data/My%20Coins/Coins/a.png" << false;
    QTest::newRow("file on localhost") << "file://localhost/data/My%20Coins/Coins/a.png" << false;
}

void tst_HtmlText::sanitizeKeepsLocalFileLinks()
{
    QFETCH(QString, url);
    QFETCH(bool, kept);
    QuickSearchDb fixture;
    // Set so that the own-folder rule has a folder to compare against, even though links keep any
    // local path.
    fixture.db.setCFilePath(QStringLiteral("/data/My Coins"));
    fixture.db.setCFileName(QStringLiteral("Coins.skn"));
    const QString text = QLatin1String("<a href=\"") + url + QLatin1String("\">x</a>");
    const QString expected = kept ? text : QStringLiteral("<a>x</a>");
    // With no quick-search word the filter call only sanitizes, so it must agree with sanitize
    // itself.
    QCOMPARE(DF::addFilterSelectBackground(&fixture.db, text, kColor), expected);
    QCOMPARE(HtmlText::sanitize(text), expected);
}

void tst_HtmlText::sanitizeRichDescriptions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("web picture")
        << "<img src=\"https://example.com/a.png\" alt=\"A & B\" width=\"20\" height=\"10%\" title=x>"
        << "<img src=\"https://example.com/a.png\" alt=\"A &amp; B\" width=\"20\" height=\"10%\">";
    {
        // A 2 by 2 picture; its Base64 is split by a line feed after eight characters, and the
        // tag, attribute and MIME type are upper case with single quotes and a self-closing slash,
        // all of which the expected output normalizes.
        const QString png = pngBase64(QSize(2, 2));
        QTest::newRow("picture in the text")
            << "<IMG SRC='data:image/PNG;base64," + png.left(8) + "\n" + png.mid(8) + "'/>"
            << "<img src=\"data:image/png;base64," + png + "\">";
    }
    // Qt's renderer decodes a data: picture without a limit of its own: a
    // small file claiming huge dimensions cost hundreds of megabytes.
    QTest::newRow("picture claiming too many pixels")
        << "<img src=\"data:image/png;base64," + pngBase64(QSize(12000, 9000)) + "\">" << "<img>";
    {
        // A real PNG padded with MaxDataImageBytes zero bytes, so the size alone is over the limit
        // while the data still starts as a picture.
        QByteArray bytes = QByteArray::fromBase64(pngBase64(QSize(2, 2)).toLatin1());
        bytes.append(QByteArray(HtmlText::MaxDataImageBytes, '\0'));
        QTest::newRow("picture over the byte limit")
            << "<img src=\"data:image/png;base64," + QString::fromLatin1(bytes.toBase64()) + "\">"
            << "<img>";
    }
    // Base64 that starts like a PNG but holds no whole picture is dropped.
    QTest::newRow("not a picture") << "<img src=\"data:image/png;base64,iVBORw0K=\">" << "<img>";
    // A data picture is kept only for the types shown kept here; SVG data is dropped like page
    // data.
    QTest::newRow("SVG picture in the text")
        << "<img src=\"data:image/svg+xml;base64,PHN2Zz4=\">" << "<img>";
    QTest::newRow("page in the text") << "<img src=\"data:text/html;base64,PHN2Zz4=\">" << "<img>";
    QTest::newRow("script picture") << "<img src=\"javascript:alert(1)\" onload=\"alert(2)\">"
                                    << "<img>";
    QTest::newRow("script picture in entities")
        << "<img src=\"&#x6A;avascript:alert(1)\">" << "<img>";
    QTest::newRow("relative picture") << "<img src=\"a.png\">" << "<img>";
    // A unit suffix or a negative number drops the size attribute, and a line feed in alt becomes
    // a blank.
    QTest::newRow("picture sizes") << "<img width=\"20px\" height=\"-3\" alt=\"a\nb\">"
                                   << "<img alt=\"a b\">";
    // Single quotes inside a kept value are escaped as &#39; inside the double-quoted attribute.
    QTest::newRow("font")
        << "<font color=\"#FF0000\" size=\"+2\" face=\"'Noto Sans', serif\">x</font>"
        << "<font color=\"#FF0000\" size=\"+2\" face=\"&#39;Noto Sans&#39;, serif\">x</font>";
    QTest::newRow("font colour function") << "<font color=\"rgb(1, 2, 3)\">x</font>"
                                          << "<font color=\"rgb(1, 2, 3)\">x</font>";
    // A colour carrying a second declaration, a size of 9 and a face holding markup are each
    // rejected, leaving a bare font tag.
    QTest::newRow("font values that are no font")
        << "<font color=\"red;background:url(x)\" size=\"9\" face=\"a<b>\">x</font>"
        << "<font>x</font>";
    // border is dropped, rowspan "02" is written as 2, "RIGHT" is lower-cased and colspan 0 is
    // removed.
    QTest::newRow("table")
        << "<table align=\"center\" border=1><thead><tr><th colspan=\"2\">h</th></tr></thead>"
           "<tbody><tr><td rowspan=\"02\" align=\"RIGHT\">a</td><td colspan=0>b</td></tr>"
           "</tbody></table>"
        << "<table align=\"center\"><thead><tr><th colspan=\"2\">h</th></tr></thead>"
           "<tbody><tr><td rowspan=\"2\" align=\"right\">a</td><td>b</td></tr></tbody></table>";
    QTest::newRow("lists") << "<ul><li>a</li></ul><ol><li>b</li></ol>"
                           << "<ul><li>a</li></ul><ol><li>b</li></ol>";
    QTest::newRow("blocks")
        << "<h1>a</h1><h6 align=left>b</h6><div align=\"justify\">c</div><hr/><blockquote>d"
           "</blockquote><pre>e</pre><code>f</code><sub>g</sub><sup>h</sup><center>i</center>"
        << "<h1>a</h1><h6 align=\"left\">b</h6><div align=\"justify\">c</div><hr><blockquote>d"
           "</blockquote><pre>e</pre><code>f</code><sub>g</sub><sup>h</sup><center>i</center>";
    // Property names are lower-cased, position and offsets are dropped, kept declarations are
    // joined by "; " and the trailing semicolon goes.
    QTest::newRow("style reduced to colours, font and alignment")
        << "<div style=\"COLOR: red; position: fixed; top: 0; background-color: rgb(1, 2, 3);"
           " text-align: center; font: bold 12px/1.5 'Noto Sans';\">x</div>"
        << "<div style=\"color: red; background-color: rgb(1, 2, 3); text-align: center; "
           "font: bold 12px/1.5 &#39;Noto Sans&#39;\">x</div>";
    QTest::newRow("style family in double quotes")
        << "<p style='font-family: \"Times New Roman\"'>x</p>"
        << "<p style=\"font-family: &quot;Times New Roman&quot;\">x</p>";
    QTest::newRow("style that fetches") << "<td style=\"background-color: url(http://x/t)\">x</td>"
                                        << "<td>x</td>";
    QTest::newRow("style that runs") << "<b style=\"color: expression(alert(1))\">x</b>"
                                     << "<b>x</b>";
    // A comment inside the value rejects the whole style attribute, as does an unclosed quote in
    // the row below.
    QTest::newRow("style with a comment") << "<b style=\"color: red/**/\">x</b>" << "<b>x</b>";
    QTest::newRow("style with an open quote") << "<b style=\"font-family: 'a\">x</b>"
                                              << "<b>x</b>";
    // Event attributes go while align on the same tag is kept and quoted.
    QTest::newRow("event attributes") << "<div onclick=\"x()\" onmouseover=y align=right>z</div>"
                                      << "<div align=\"right\">z</div>";
    // Elements outside the allowed set are escaped entirely, attributes included, so they show as
    // text instead of being removed.
    QTest::newRow("script element") << "<script src=\"https://e.org/x.js\"></script>"
                                    << "&lt;script src=&quot;https://e.org/x.js&quot;&gt;"
                                       "&lt;/script&gt;";
    QTest::newRow("style element") << "<style>b{color:red}</style>"
                                   << "&lt;style&gt;b{color:red}&lt;/style&gt;";
    QTest::newRow("frames") << "<iframe src=\"https://e.org\"></iframe><frame>"
                            << "&lt;iframe src=&quot;https://e.org&quot;&gt;&lt;/iframe&gt;"
                               "&lt;frame&gt;";
    QTest::newRow("objects") << "<object data=x></object><embed src=x>"
                             << "&lt;object data=x&gt;&lt;/object&gt;&lt;embed src=x&gt;";
    QTest::newRow("forms") << "<form action=x><input name=a></form>"
                           << "&lt;form action=x&gt;&lt;input name=a&gt;&lt;/form&gt;";
    QTest::newRow("page tags") << "<base href=x><meta http-equiv=refresh><link rel=x>"
                               << "&lt;base href=x&gt;&lt;meta http-equiv=refresh&gt;"
                                  "&lt;link rel=x&gt;";
    QTest::newRow("VBScript link") << "<a href=\"vbscript:msgbox(1)\">x</a>" << "<a>x</a>";
    // Leading blanks and mixed case do not hide the scheme.
    QTest::newRow("script link in other case") << "<a href=\" JaVaScRiPt:alert(1)\">x</a>"
                                               << "<a>x</a>";
    QTest::newRow("link with a style") << "<a href=\"https://e.org/\" style=\"color: blue\">x</a>"
                                       << "<a href=\"https://e.org/\" style=\"color: blue\">x</a>";
    // clang-format on
}

void tst_HtmlText::sanitizeRichDescriptions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString once = HtmlText::sanitize(text);
    QCOMPARE(once, expected);
    // A rich description must also come back unchanged when sanitized a second time.
    QCOMPARE(HtmlText::sanitize(once), once);
}

void tst_HtmlText::sanitizeKeepsPicturesInsideOwnFolderOnly_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("kept");
    // Pictures follow a stricter rule than links: only files under the own folder are kept, so
    // another database, a parent step and a system file are dropped here.
    QTest::newRow("picture") << "file:///data/My%20Coins/Coins/img00000001.jpg" << true;
    QTest::newRow("attached file") << "file:///data/My%20Coins/Coins/custom-files/a.png" << true;
    QTest::newRow("other database") << "file:///data/My%20Coins/Coins2/a.png" << false;
    QTest::newRow("parent step") << "file:///data/My%20Coins/Coins/../a.png" << false;
    QTest::newRow("system file") << "file:///etc/passwd" << false;
    // The own-folder test compared only the start of the path: a host made
    // it a remote file, and the path then still started with the folder.
    QTest::newRow("file on a host") << "file://data/My%20Coins/Coins/a.png" << false;
    QTest::newRow("file on localhost") << "file://localhost/data/My%20Coins/Coins/a.png" << false;
    // An attached-files reference and a mail address are not accepted as picture sources.
    QTest::newRow("attached-files reference") << "custom-files:///a.png" << false;
    QTest::newRow("mail address") << "mailto:eva@example.com" << false;
}

void tst_HtmlText::sanitizeKeepsPicturesInsideOwnFolderOnly()
{
    QFETCH(QString, url);
    QFETCH(bool, kept);
    QuickSearchDb fixture;
    fixture.db.setCFilePath(QStringLiteral("/data/My Coins"));
    fixture.db.setCFileName(QStringLiteral("Coins.skn"));
    const QString text = QLatin1String("<img src=\"") + url + QLatin1String("\">");
    const QString expected = kept ? text : QStringLiteral("<img>");
    // sanitize takes no database and so has no folder to check against; only the call given the
    // fixture is compared.
    QCOMPARE(DF::addFilterSelectBackground(&fixture.db, text, kColor), expected);
}

// Helpers pass text on to each other, each sanitizing it; the second pass
// must change nothing, whatever the pieces of markup are.
// sanitize makes its text in one pass of its own; hit marking joins the
// tokens of split. Both must give the same text, and sanitizing again must
// change nothing.
void tst_HtmlText::sanitizeIsItsTokensAndTwiceChangesNothing()
{
    // clang-format off
    static const QStringList pieces = {
        "<img src=\"https://e.org/a b.png\" alt='x\"y'>", "<font color=red face=\"a, b\">",
        "</font>", "<td colspan=3 style=\"color: #abc; font-size: 10pt\">", "<table>", "</table>",
        "<a href='http://e.org/?a=1&b=2'>", "</a>", "<span style=\"font-family: 'A'\">",
        "&amp;", "&#9733;", "&bogus;", "<", ">", "\"", "'", "&", "=", " ", "x", "\n",
        "<b", "<br/>", "[b]", "[/b]", "<p style=\"text-align: left;;color:red\">",
        "<img src=\"data:image/gif;base64,R0lG\nODlh\">", "<script>", "<a href=\"mailto:a@b\">",
    };
    // clang-format on
    QRandomGenerator random(7);
    // 5000 rounds of 0 to 11 random pieces, from a fixed seed.
    for (int round = 0; round < 5000; ++round) {
        QString text;
        const int count = random.bounded(12);
        for (int k = 0; k < count; ++k)
            text += pieces.at(random.bounded(pieces.size()));
        const QString once = HtmlText::sanitize(text);
        QString joined;
        // split's tokens carry their sanitized html, so joining them must give exactly what
        // sanitize returns.
        for (const HtmlText::Token &token : HtmlText::split(text))
            joined += token.html;
        if (once != joined)
            QFAIL(qPrintable(QStringLiteral("sanitizing \"%1\" gave \"%2\", its tokens \"%3\"")
                                 .arg(text, once, joined)));
        // The failure message reruns sanitize to show the changed second result.
        if (HtmlText::sanitize(once) != once)
            QFAIL(qPrintable(QStringLiteral("sanitizing \"%1\" twice gave \"%2\" and then \"%3\"")
                                 .arg(text, once, HtmlText::sanitize(once))));
    }
}

// ---- Hit marking --------------------------------------------------------------

void tst_HtmlText::markHits_data()
{
    // Each row gives the stored text, the searched word and the marked output.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("case of the text shown") << "Red stamp" << "red" << hit("Red") + " stamp";
    // Hits do not overlap: "aa" in "aaa" marks the first two letters and the search resumes after
    // them.
    QTest::newRow("no overlap") << "aaa" << "aa" << hit("aa") + "a";
    QTest::newRow("adjacent hits") << "abab" << "AB" << hit("ab") + hit("ab");
    QTest::newRow("word at the end") << "stamp red" << "red" << "stamp " + hit("red");
    // A word cut short by the end of the text is not a hit.
    QTest::newRow("cut short at the end") << "stamp re" << "red" << "stamp re";
    // Tag names are not searched, while text right after the tag is.
    QTest::newRow("not inside a tag") << "<b>bold</b>" << "b" << "<b>" + hit("b") + "old</b>";
    QTest::newRow("not inside an entity") << "Tom &amp; Jerry" << "amp" << "Tom &amp; Jerry";
    QTest::newRow("escaped ampersand not searched as entity") << "Tom & Jerry" << "amp"
                                                              << "Tom &amp; Jerry";
    // Searching "&" marks the whole escaped entity, so the span never splits "&amp;".
    QTest::newRow("ampersand found whole") << "Tom & Jerry" << "&"
                                           << "Tom " + hit("&amp;") + " Jerry";
    // "&lt;" compares as "<", so a word can run into an entity and the span takes it whole.
    QTest::newRow("entity found as its character") << "5 &lt; 6" << "5 <"
                                                   << hit("5 &lt;") + " 6";
    QTest::newRow("escaped markup is text") << "a <script> b" << "script"
                                            << "a &lt;" + hit("script") + "&gt; b";
    // Attribute values are not searched; only the link text is marked.
    QTest::newRow("link target not searched")
        << "<a href=\"https://example.com/red\">red</a>" << "red"
        << "<a href=\"https://example.com/red\">" + hit("red") + "</a>";
    // A word split by a tag is not found.
    QTest::newRow("no hit across a tag") << "<b>re</b>d" << "red" << "<b>re</b>d";
    QTest::newRow("bracket codes become tags") << "[b]red[/b]" << "red"
                                               << "<b>" + hit("red") + "</b>";
    // Codes become tags before searching, so their letters are no longer text.
    QTest::newRow("bracket code letters not searched") << "[b]x[/b]" << "b" << "<b>x</b>";
    QTest::newRow("line break not searched") << "a<br>b" << "br" << "a<br>b";
    QTest::newRow("empty word marks nothing") << "Red <b>x</b>" << "" << "Red <b>x</b>";
    QTest::newRow("empty text") << "" << "red" << "";
    // clang-format on
}

void tst_HtmlText::markHits()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QuickSearchDb fixture;
    // Text and comparison copy are the same here; markHitsInFoldedCopy gives them different
    // contents.
    QCOMPARE(DF::addSelectBackground(&fixture.db, text, text, word, kColor), expected);
}

void tst_HtmlText::markHitsInFoldedCopy()
{
    QuickSearchDb fixture;
    // The copy differs only in ü becoming u, so positions line up character by character between
    // the two strings.
    const QString text = QStringLiteral("Zürich &#233;t&eacute;");
    const QString folded = QStringLiteral("Zurich &#233;t&eacute;");

    // "Ignore diaeresis" alone is not enough: the displayed text is compared.
    fixture.db.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    // With the setting alone nothing is marked. &eacute; is not among the entities kept, so its
    // ampersand is escaped, while the numeric &#233; stays.
    QCOMPARE(DF::addSelectBackground(&fixture.db, text, folded, QStringLiteral("zur"), kColor),
             QStringLiteral("Zürich &#233;t&amp;eacute;"));

    fixture.ignoreDiacritics(QStringLiteral("zur"));
    QCOMPARE(DF::addSelectBackground(&fixture.db, text, folded, QStringLiteral("zur"), kColor),
             hit(QStringLiteral("Zür")) + QStringLiteral("ich &#233;t&amp;eacute;"));
    // A character reference compares as its folded character.
    QCOMPARE(DF::addSelectBackground(&fixture.db, text, folded, QStringLiteral("et"), kColor),
             QStringLiteral("Zürich ") + hit(QStringLiteral("&#233;t"))
                 + QStringLiteral("&amp;eacute;"));
    // A comparison copy that is too short ends the search there.
    QCOMPARE(DF::addSelectBackground(&fixture.db, text, QStringLiteral("Zu"), QStringLiteral("zur"),
                                     kColor),
             QStringLiteral("Zürich &#233;t&amp;eacute;"));
}

void tst_HtmlText::markHitsEscapesColour()
{
    QuickSearchDb fixture;
    // The colour goes into the span's style attribute, escaped, so its quotes cannot close the
    // attribute.
    const QString marked = DF::addSelectBackground(&fixture.db, QStringLiteral("red"),
                                                   QStringLiteral("red"), QStringLiteral("red"),
                                                   QStringLiteral("x\" onmouseover=\"evil()"));
    QCOMPARE(marked,
             QStringLiteral("<span style=\"background-color: x&quot; onmouseover=&quot;evil()\">"
                            "red</span>"));
}

void tst_HtmlText::markHitsWithoutDatabase()
{
    // A null database logs this warning; codes are still converted and markup escaped, but nothing
    // is marked.
    QTest::ignoreMessage(QtWarningMsg, "ERR 985235184138 df == NULL");
    QCOMPARE(DF::addSelectBackground(nullptr, QStringLiteral("[b]red[/b] <x>"),
                                     QStringLiteral("[b]red[/b] <x>"), QStringLiteral("red"),
                                     kColor),
             QStringLiteral("<b>red</b> &lt;x&gt;"));
}

void tst_HtmlText::quickSearchMarking()
{
    // The quick-search word "zur" comes from the filter, not from an argument.
    QuickSearchDb fixture(QStringLiteral("zur"));
    const QString text = QStringLiteral("[i]Zürich[/i]");
    const QString folded = QStringLiteral("[i]Zurich[/i]");
    // Before ignoreDiacritics nothing is marked, because the displayed text, not the folded copy,
    // is compared.
    QCOMPARE(DF::addFilterSelectBackground(folded, &fixture.db, text, kColor),
             QStringLiteral("<i>Zürich</i>"));
    // The overload without a copy searches the text itself, case-insensitively, marking both hits.
    QCOMPARE(DF::addFilterSelectBackground(&fixture.db, QStringLiteral("zur zUR"), kColor),
             hit(QStringLiteral("zur")) + QLatin1Char(' ') + hit(QStringLiteral("zUR")));

    fixture.ignoreDiacritics(QStringLiteral("zur"));
    // With both properties set, the folded copy finds "zur" and the original's "Zür" is marked.
    QCOMPARE(DF::addFilterSelectBackground(folded, &fixture.db, text, kColor),
             QStringLiteral("<i>") + hit(QStringLiteral("Zür")) + QStringLiteral("ich</i>"));
}

void tst_HtmlText::quickSearchNotInForce_data()
{
    QTest::addColumn<int>("activeFilter");
    QTest::addColumn<bool>("withCondition");
    QTest::addColumn<bool>("withDatabase");
    QTest::newRow("no filter") << 0 << true << true;
    QTest::newRow("named filter") << 2 << true << true;
    QTest::newRow("quick search without condition") << 1 << false << true;
    QTest::newRow("no database") << 1 << true << false;
}

// The text comes back with its bracket codes as written, but escaped.
void tst_HtmlText::quickSearchNotInForce()
{
    QFETCH(int, activeFilter);
    QFETCH(bool, withCondition);
    QFETCH(bool, withDatabase);
    // A null word leaves no condition; activeFilter is then overwritten with the row's value.
    QuickSearchDb fixture(withCondition ? QStringLiteral("red") : QString());
    fixture.db.activeFilter = activeFilter;
    if (!withDatabase)
        QTest::ignoreMessage(QtWarningMsg, "ERR 98523184138 df == NULL");
    const QString text = QStringLiteral("[b]red[/b] <script>");
    QCOMPARE(
        DF::addFilterSelectBackground(text, withDatabase ? &fixture.db : nullptr, text, kColor),
        QStringLiteral("[b]red[/b] &lt;script&gt;"));
}

// ---- Styled text --------------------------------------------------------------

void tst_HtmlText::styleToHtmlFragmentAndPage()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    const QString text = QStringLiteral("a\nb");
    // The line feed becomes "<br>" inside a div with an empty style; the closing tags end the font
    // and the outer div.
    const QString inner = QStringLiteral("<div style=\" \">a<br>b</div></font></div>");
    // As a fragment, the font tag carries size in points and the family in single quotes.
    QCOMPARE(DF::styleToHtml(text, font, Qt::black, 1, false),
             QStringLiteral("<div align=\"left\" ><font color=\"#000000\" style=\"font-size: 10pt; "
                            "font-family: 'Arial'\">")
                 + inner);
    // As a page the output is wrapped in html, head and body, the font style stays empty, and the
    // colour's alpha of 10 is left out of "#ff0000".
    QCOMPARE(DF::styleToHtml(text, font, QColor(255, 0, 0, 10), 1, true),
             QStringLiteral("<html><head></head><body ><div align=\"left\" ><font "
                            "color=\"#ff0000\" style=\" \">")
                 + inner + QStringLiteral("</body></html>"));
}

void tst_HtmlText::styleToHtmlAlignment_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<QString>("value");
    // Row names give the alignment each value stands for; 0, 8 and the combination 5 (1 plus 4)
    // all give an empty value.
    QTest::newRow("left") << 1 << "left";
    QTest::newRow("right") << 2 << "right";
    QTest::newRow("centre") << 4 << "center";
    QTest::newRow("none") << 0 << "";
    QTest::newRow("justify") << 8 << "";
    QTest::newRow("combined") << 5 << "";
}

void tst_HtmlText::styleToHtmlAlignment()
{
    QFETCH(int, align);
    QFETCH(QString, value);
    QFont font;
    const QString html = DF::styleToHtml(QStringLiteral("x"), font, Qt::black, align, true);
    QVERIFY2(html.contains(QLatin1String("<div align=\"") + value + QLatin1String("\" >")),
             qPrintable(html));
}

void tst_HtmlText::styleToHtmlEmphasisAndSize()
{
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    font.setItalic(true);
    font.setUnderline(true);
    const QString html = DF::styleToHtml(QStringLiteral("x"), font, Qt::black, 4, false);
    // A pixel size is written in px rather than pt.
    QVERIFY2(html.contains(QLatin1String("font-size: 14px;")), qPrintable(html));
    // The closing tags follow the opening order, as the grid and reports expect.
    QVERIFY2(html.contains(QLatin1String("<b><i><u><div style=\" \">x</div></b></i></u>")),
             qPrintable(html));

    font.setWeight(57);
    font.setItalic(false);
    font.setUnderline(false);
    const QString plain = DF::styleToHtml(QStringLiteral("x"), font, Qt::black, 4, false);
    // With italic and underline off and weight 57, no emphasis tag follows the font's opening tag.
    QVERIFY2(plain.contains(QLatin1String("\"><div style=\" \">x</div></font>")),
             qPrintable(plain));
}

void tst_HtmlText::styleToHtmlEscapesText()
{
    QFont font;
    const QString html = DF::styleToHtml(QStringLiteral("[b]1 < 2[/b] <img src=x onerror=y>"), font,
                                         Qt::black, 1, true);
    // Codes become tags, "<" in text is escaped, and the img loses its attributes.
    QVERIFY2(html.contains(QLatin1String("<div style=\" \"><b>1 &lt; 2</b> <img></div>")),
             qPrintable(html));
}

void tst_HtmlText::styleToHtmlFontFamilyWithQuotes()
{
    QFont font;
    font.setFamily(QStringLiteral("Ar\"ial'x[b]y[/b]"));
    font.setPointSize(12);
    const QString html = DF::styleToHtml(QStringLiteral("text"), font, Qt::black, 1, false);
    // The family's double quote is written as a backslash and &quot;, its single quote is
    // backslash-escaped, and codes in it are not converted.
    QVERIFY2(html.contains(QLatin1String("style=\"font-size: 12pt; font-family: "
                                         "'Ar\\&quot;ial\\'x[b]y[/b]'\">")),
             qPrintable(html));

    // A rich-text reader sees the family as it was given.
    QTextDocument document;
    document.setHtml(html);
    // The first fragment of the first block holds the format the font tag produced.
    const QTextCharFormat format = document.begin().begin().fragment().charFormat();
    QCOMPARE(format.fontFamily(), font.family());
    QCOMPARE(document.toPlainText(), QStringLiteral("text"));
}

void tst_HtmlText::styleToHtmlConvertsBracketCodesBeforeSanitizing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("body");
    // clang-format off
    // Codes inside a link target used to become tags inside the attribute.
    QTest::newRow("codes in a link target")
        << "<a href=\"http://h/?q=[b]x[/b]\">y</a>"
        << "<a href=\"http://h/?q=%3Cb%3Ex%3C/b%3E\">y</a>";
    // Tags produced inside a style value make it invalid, so the style is dropped.
    QTest::newRow("codes in a style value") << "<span style=\"color: [b]red[/b]\">y</span>"
                                            << "<span>y</span>";
    QTest::newRow("codes around a link") << "[b]<a href=\"https://e.org/\">y</a>[/b]"
                                         << "<b><a href=\"https://e.org/\">y</a></b>";
    QTest::newRow("codes around escaped text") << "[i]a < b[/i]\nc" << "<i>a &lt; b</i><br>c";
    // Line feeds become line breaks in the text only, never inside a tag.
    QTest::newRow("line feeds inside a tag")
        << "<img alt=\"a\nb\"\nsrc=\"https://e.org/x.png\">\n<font face=\"A,\nB\">x</font>"
        << "<img src=\"https://e.org/x.png\" alt=\"a b\"><br><font face=\"A, B\">x</font>";
    // clang-format on
}

void tst_HtmlText::styleToHtmlConvertsBracketCodesBeforeSanitizing()
{
    QFETCH(QString, text);
    QFETCH(QString, body);
    QFont font;
    const QString html = DF::styleToHtml(text, font, Qt::black, 1, true);
    QVERIFY2(html.contains(QLatin1String("<div style=\" \">") + body + QLatin1String("</div>")),
             qPrintable(html));
    // The grid's other path, marking hits, gives the same markup.
    QuickSearchDb fixture;
    // "zz" matches nothing, so this shows only the conversion and sanitizing of the marking path.
    QString marked = DF::addSelectBackground(&fixture.db, text, text, QStringLiteral("zz"), kColor);
    // Marking leaves line feeds as they are, while styleToHtml writes "<br>", so they are replaced
    // before comparing.
    marked.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    QCOMPARE(marked, body);
}

// The grid marks hits first and then styles the result.
void tst_HtmlText::markedTextSurvivesStyling()
{
    QuickSearchDb fixture(QStringLiteral("red"));
    // Marking wraps "Red" in a span and escapes "&"; styleToHtml then sanitizes that result, so
    // the span's style must survive and "&amp;" must not be escaped again.
    const QString marked
        = DF::addFilterSelectBackground(&fixture.db, QStringLiteral("Red & blue"), kColor);
    QFont font;
    const QString html = DF::styleToHtml(marked, font, Qt::black, 1, false);
    QVERIFY2(html.contains(hit(QStringLiteral("Red")) + QStringLiteral(" &amp; blue")),
             qPrintable(html));
}

// QTEST_MAIN provides main, creates the application object and runs every slot; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_HtmlText)
#include "tst_htmltext.moc"
