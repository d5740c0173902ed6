/*
 * Checks that RecordRichText::fill builds the same QTextDocument as reading the HTML that
 * CDataFile::styleToHtml makes from the same text and formats. Each data row gives a text and
 * whether needsMarkup should call it plain. The test method runs that text through every entry of
 * looks() with one shared filler. For each look it fills one document and reads the markup into a
 * twin made by newDocument, then compares the two first with difference() and then with the images
 * drawn() renders.
 */
#include "cdatafile.h"
#include "crepageitem.h"
#include "recordrichtext.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QtTest>

namespace {

// The formats a card or report gives its data items: the font (with the
// pixel size drawing sets), the colour and the alignment code.
struct Look
{
    const char *name;
    QFont font;
    QColor colour;
    int alignment;
};

// The large font sets a point size and then a pixel size; in QFont the later setPixelSize is the
// size the font keeps. The last look repeats the first, so a fill that returns to plain black left
// text after the other looks is checked too.
QVector<Look> looks()
{
    QFont plain = CREPageItem::defaultFont();
    plain.setPixelSize(13);
    QFont marked = plain;
    marked.setBold(true);
    marked.setItalic(true);
    marked.setUnderline(true);
    QFont large = plain;
    large.setPointSize(54);
    large.setPixelSize(70);
    // Each look differs from the one before in one respect at least; the
    // first three in the colour, the font and the alignment alone.
    return {
        { "plain, left", plain, QColor(Qt::black), Qt::AlignLeft },
        { "plain in red", plain, QColor(200, 30, 40), Qt::AlignLeft },
        { "bold italic underlined", marked, QColor(200, 30, 40), Qt::AlignLeft },
        { "bold italic underlined, right", marked, QColor(200, 30, 40), Qt::AlignRight },
        { "large, centred", large, QColor(0, 0, 255), Qt::AlignHCenter },
        { "no alignment", plain, QColor(10, 120, 10), 0 },
        { "centred both ways", plain, QColor(Qt::black), Qt::AlignCenter },
        { "plain, left again", plain, QColor(Qt::black), Qt::AlignLeft },
    };
}

// Both documents of a comparison come from here with the same text width and default font, so any
// difference comes from how they were filled.
std::unique_ptr<QTextDocument> newDocument(const QFont &font)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setTextWidth(180);
    doc->setDefaultFont(font);
    return doc;
}

// The image is 20 px wider than the 180 px text width, so laid-out lines fit across. Anything
// below 240 px is clipped, so long texts are compared in pixels only for their top part.
QImage drawn(QTextDocument &doc)
{
    QImage image(200, 240, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    doc.drawContents(&painter, QRectF(image.rect()));
    return image;
}

// Where two documents differ in structure or formats; empty when they agree.
QString difference(QTextDocument &a, QTextDocument &b)
{
    // Block counts are checked before the loop, which steps both documents together; this is why
    // y.next() can be taken without a validity check of its own.
    if (a.rootFrame()->frameFormat() != b.rootFrame()->frameFormat())
        return QStringLiteral("frame format");
    if (a.blockCount() != b.blockCount())
        return QStringLiteral("block count %1 / %2").arg(a.blockCount()).arg(b.blockCount());
    for (QTextBlock x = a.firstBlock(), y = b.firstBlock(); x.isValid();
         x = x.next(), y = y.next()) {
        if (x.text() != y.text())
            return QStringLiteral("text \"%1\" / \"%2\"").arg(x.text(), y.text());
        if (x.blockFormat() != y.blockFormat())
            return QStringLiteral("block format");
        if (x.charFormat() != y.charFormat())
            return QStringLiteral("block character format");
        // Runs are compared pair by pair up to the shorter list. The check after the loop catches
        // a block where one side has extra runs.
        QTextBlock::iterator i = x.begin();
        QTextBlock::iterator j = y.begin();
        for (; !i.atEnd() && !j.atEnd(); ++i, ++j) {
            if (i.fragment().text() != j.fragment().text()
                || i.fragment().charFormat() != j.fragment().charFormat())
                return QStringLiteral("run \"%1\"").arg(i.fragment().text());
        }
        if (!i.atEnd() || !j.atEnd())
            return QStringLiteral("number of runs");
    }
    // An empty string means the documents agree; the caller relies on isEmpty().
    return QString();
}

} // namespace

class TestRecordRichText : public QObject
{
    Q_OBJECT

private slots:
    // Record text filled into a document comes out as reading the markup
    // styleToHtml makes of it, in structure, formats and pixels, for every
    // look in turn through one filler (a format kept from the last look would
    // show here); text that needs the reader goes through it.
    void fillMatchesTheMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("direct");
        // direct is true when needsMarkup should report the text as not needing the markup reader.
        const auto row = [](const char *name, const QString &text, bool direct) {
            QTest::newRow(name) << text << direct;
        };
        row("words", QStringLiteral("Denarius of Augustus, silver, Lugdunum mint"), true);
        row("line breaks", QStringLiteral("first\nsecond\n\nfourth"), true);
        row("breaks at both ends", QStringLiteral("\nmiddle\n"), true);
        row("breaks alone", QStringLiteral("\n\n\n"), true);
        row("space at the end", QStringLiteral("cut after a word "), true);
        row("quotes and signs", QStringLiteral("It's \"fine\" > 3; 50% off! ]"), true);
        row("other scripts", QStringLiteral("Ελληνικά русский 日本語 עברית عربي"), true);
        row("outside the basic plane", QStringLiteral("coin \U0001FA99 \U0001D504"), true);
        row("empty", QString(), true);
        // Each non-overlapping group of five 'w' becomes "word ", giving 800 words in 4000
        // characters, ending with a space.
        row("long note",
            QString(4000, QLatin1Char('w'))
                .replace(QStringLiteral("wwwww"), QStringLiteral("word ")),
            true);
        // From here on, needsMarkup is expected to return true.
        row("markup", QStringLiteral("<b>bold</b> and <i>x</i> <script>s</script>"), false);
        row("character reference", QStringLiteral("a &amp; b &#39;"), false);
        row("bracket code", QStringLiteral("[b]bold[/b] [i]x"), false);
        row("two spaces", QStringLiteral("a  b"), false);
        row("space at the start", QStringLiteral(" a"), false);
        row("tab", QStringLiteral("a\tb"), false);
        row("space before a break", QStringLiteral("a \nb"), false);
        row("space after a break", QStringLiteral("a\n b"), false);
        row("carriage return", QStringLiteral("a\r\nb"), false);
        row("no-break space", QStringLiteral("a\u00a0b"), false);
        row("soft hyphen", QStringLiteral("ab\u00adcd"), false);
        // A high surrogate followed by 'x' is not a valid UTF-16 pair.
        row("lone surrogate", QString(QChar(0xd83d)) + QStringLiteral("x"), false);
        row("object mark", QStringLiteral("a\ufffcb"), false);
        row("line separator", QStringLiteral("a\u2028b"), false);
    }
    void fillMatchesTheMarkup()
    {
        QFETCH(QString, text);
        QFETCH(bool, direct);
        // The classification is checked first, so a wrong row fails before any document is built.
        QCOMPARE(RecordRichText::needsMarkup(text), !direct);
        // One filler for all looks, so state carried from one fill call into the next is
        // exercised.
        RecordRichText filler;
        for (const Look &look : looks()) {
            auto read = newDocument(look.font);
            // The final true argument to styleToHtml is passed unchanged from this call site.
            read->setHtml(
                CDataFile::styleToHtml(text, look.font, look.colour, look.alignment, true));
            auto filled = newDocument(look.font);
            filler.fill(*filled, text, look.font, look.colour, look.alignment);
            QVERIFY2(difference(*read, *filled).isEmpty(),
                     qPrintable(QString::fromLatin1(look.name) + QStringLiteral(": ")
                                + difference(*read, *filled)));
            // QImage equality compares every pixel, so layout or drawing differences that the
            // format checks do not cover still fail here.
            QVERIFY2(drawn(*read) == drawn(*filled), look.name);
        }
    }
};

QTEST_MAIN(TestRecordRichText)
#include "tst_recordrichtext.moc"
