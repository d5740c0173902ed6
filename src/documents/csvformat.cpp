/*
 * Converts between records and CSV text. It maps encoding names to Qt codecs and quotes fields and
 * lines for the writer. It guesses a delimiter from the first line. It provides two tokenizers,
 * and parsers that turn cell text back into field values. Reader cuts a whole decoded text into
 * lines of cell references. LineReader pulls blocks from a device, decodes them and hands out raw
 * lines. Both keep the same rules: a quote toggles the quoted state, a delimiter or line break
 * inside quotes belongs to the cell, characters above 0xFF are passed over, and a run of CR and LF
 * ends one line only. DateReader and TagMatcher do their setup once so that many cells can be read
 * with it, and parseDate and parseTags wrap them for a single cell.
 */
#include "csvformat.h"

#include "cstorage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <cmath>
#include <limits>

namespace CsvFormat {

namespace {

const QChar kQuote = QLatin1Char('"');
const QChar kCR = QLatin1Char('\r');
const QChar kLF = QLatin1Char('\n');

// Returns null for any name outside encodingNames(), which makes the callers produce empty bytes,
// empty text or no lines. Windows code page names go to Qt as Latin-1 bytes unchanged.
QTextCodec *codecFor(const QString &codecName)
{
    if (!isKnownEncoding(codecName))
        return nullptr;
    // "UTF-16" is the machine's own order in the file format; spelled out so
    // that the bytes do not depend on the machine.
    if (codecName == QLatin1String("UTF-16"))
        return QTextCodec::codecForName("UTF-16LE");
    return QTextCodec::codecForName(codecName.toLatin1());
}

// A test of the ending only, regardless of case: "photo.JPG" and "scan.jpeg" both pass, and a name
// ending in "txt" does not.
bool isImageName(const QString &name)
{
    static const char *const endings[] = { "bmp", "gif", "png", "jpg", "jpeg" };
    for (const char *ending : endings) {
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The cleaned, case-folded form under which tag names are compared.
QString tagKey(const QString &name)
{
    // simplified() trims the name and collapses inner runs of whitespace, so "  Red   car " and
    // "red car" share the key "red car".
    return name.simplified().toCaseFolded();
}

} // namespace

QStringList encodingNames()
{
    // Twelve names: four Unicode forms followed by Windows-1251 through Windows-1258.
    QStringList names { QStringLiteral("UTF-8"), QStringLiteral("UTF-16"),
                        QStringLiteral("UTF-16BE"), QStringLiteral("UTF-16LE") };
    for (int page = 1251; page <= 1258; ++page)
        names.append(QStringLiteral("Windows-%1").arg(page));
    return names;
}

QString encodingLabel(const QString &codecName)
{
    // For example, "Windows-1252" is shown as "ANSI(Windows-1252)"; the Unicode names are shown as
    // they are.
    if (codecName.startsWith(QLatin1String("Windows-")))
        return QStringLiteral("ANSI(") + codecName + QLatin1Char(')');
    return codecName;
}

bool isKnownEncoding(const QString &codecName)
{
    // The list is built once, on the first call.
    static const QStringList names = encodingNames();
    return names.contains(codecName);
}

Encoder::Encoder(const QString &codecName)
{
    // IgnoreHeader keeps Qt's encoder from writing a byte-order mark. An unknown name leaves
    // m_encoder null, and encode then returns empty bytes. One encoder carries its state across
    // calls, so a file's lines encode as one stream.
    if (QTextCodec *codec = codecFor(codecName))
        m_encoder.reset(codec->makeEncoder(QTextCodec::IgnoreHeader));
}

Encoder::~Encoder() = default;

QByteArray Encoder::encode(const QString &text)
{
    return m_encoder ? m_encoder->fromUnicode(text) : QByteArray();
}

QByteArray encode(const QString &text, const QString &codecName)
{
    // One-shot form for a single piece of text; for many pieces, one Encoder should be kept.
    Encoder encoder(codecName);
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes, const QString &codecName)
{
    // Plain "UTF-16" maps to little-endian here. A little-endian mark (FF FE) decodes to U+FEFF
    // and is removed below.
    QTextCodec *codec = codecFor(codecName);
    // "UTF-16" follows a byte-order mark when a foreign file has one.
    if (codecName == QLatin1String("UTF-16") && bytes.startsWith("\xFE\xFF"))
        codec = QTextCodec::codecForName("UTF-16BE");
    if (!codec)
        return QString();
    QString text = codec->toUnicode(bytes);
    // The UTF-16 codecs of a fixed order keep a byte-order mark as a
    // character; the writer never puts one, a foreign file may.
    if (text.startsWith(QChar(QChar::ByteOrderMark)))
        text.remove(0, 1);
    return text;
}

QString quoteField(const QString &value)
{
    // The two extra characters are the surrounding quotes; each doubled quote may still grow the
    // string.
    QString quoted;
    quoted.reserve(value.size() + 2);
    appendQuotedField(&quoted, value);
    return quoted;
}

// Each quote is copied twice: once at the end of the stretch before it, and again as the start of
// the next stretch. For example, a"b is traced as follows: at i=1, "a\"" is appended and start
// becomes 1, then "\"b" is appended, giving "a""b" inside the outer quotes.
void appendQuotedField(QString *line, const QString &value)
{
    *line += kQuote;
    const QChar *data = value.constData();
    const int size = value.size();
    int start = 0;
    for (int i = 0; i < size; ++i) {
        if (data[i] == kQuote) {
            // The quote is written twice: once with the stretch before it.
            line->append(data + start, i + 1 - start);
            start = i;
        }
    }
    line->append(data + start, size - start);
    *line += kQuote;
}

QString csvLine(const QStringList &values, QChar delimiter)
{
    // Every field is quoted, whatever it holds, and each line ends in CR LF. An empty list gives
    // just "\r\n".
    QString line;
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += delimiter;
        appendQuotedField(&line, values.at(i));
    }
    line += QLatin1String("\r\n");
    return line;
}

// Counts raw bytes of the first line, quoted ones included. Ties go to the tab first, then to the
// semicolon, so a line with none of the three gives a tab. For example, "a;b,c" has one semicolon,
// one comma and no tab, and gives ";".
QChar detectDelimiter(const QByteArray &fileStart)
{
    // The line read of the file format: up to and including the first LF,
    // in a buffer of 16376 bytes with room for the terminating zero.
    constexpr int maxLineBytes = 16375;
    int end = fileStart.indexOf('\n');
    // The end includes the LF itself; a start with no LF is counted whole, up to the byte cap.
    end = end < 0 ? fileStart.size() : end + 1;
    end = qMin(end, maxLineBytes);
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    for (int i = 0; i < end; ++i) {
        switch (fileStart.at(i)) {
        case ',':
            ++commas;
            break;
        case ';':
            ++semicolons;
            break;
        case '\t':
            ++tabs;
            break;
        default:
            break;
        }
    }
    if (tabs >= commas && tabs >= semicolons)
        return QLatin1Char('\t');
    if (semicolons >= commas && semicolons >= tabs)
        return QLatin1Char(';');
    return QLatin1Char(',');
}

Reader::Reader(const QString &text, QChar delimiter)
    : m_text(text)
    , m_delimiter(delimiter.unicode())
{
}

// Returns raw cells: their quotes and doubled quotes are kept for cleanCell. Position, cell start,
// quoted state and end-of-line state carry over from one call to the next, so each call resumes
// where the last one stopped.
bool Reader::next(QVector<QStringRef> *cells)
{
    cells->clear();
    if (m_done)
        return false;
    const QChar *data = m_text.constData();
    const int size = m_text.size();
    for (; m_pos < size; ++m_pos) {
        const ushort c = data[m_pos].unicode();
        const bool lineBreak = c == '\r' || c == '\n';
        if (m_lineEndSeen) {
            // CR LF, LF CR and empty lines end one line only.
            if (lineBreak)
                continue;
            m_cellStart = m_pos;
            m_lineEndSeen = false;
        }
        // Such a character stays in its cell but is never taken for a quote, delimiter or line
        // break; a delimiter above 0xFF can therefore never split a line.
        if (c > 0xFF)
            continue;
        if (c == '"') {
            m_inQuotes = !m_inQuotes;
        } else if (c == m_delimiter) {
            if (!m_inQuotes) {
                // The delimiter is left out of both neighbouring cells: the next cell starts just
                // after it.
                cells->append(m_text.midRef(m_cellStart, m_pos - m_cellStart));
                m_cellStart = m_pos + 1;
            }
        } else if (lineBreak && !m_inQuotes) {
            cells->append(m_text.midRef(m_cellStart, m_pos - m_cellStart));
            ++m_pos;
            m_lineEndSeen = true;
            ++m_lines;
            return true;
        }
    }
    // Reached at the end of the text. Text left after the last break, or an unclosed quoted
    // stretch, becomes the final line with its cells up to the end.
    m_done = true;
    // A final line break ends the last line; only text after it is one more.
    if (m_lineEndSeen || (size == 0 && m_lines > 0))
        return false;
    cells->append(m_text.midRef(m_cellStart, size - m_cellStart));
    ++m_lines;
    return true;
}

LineReader::LineReader(QIODevice *device, const QString &codecName, int blockBytes)
    : m_device(device)
    , m_blockBytes(qMax(1, blockBytes))
{
    QTextCodec *codec = codecFor(codecName);
    // "UTF-16" follows a byte-order mark when a foreign file has one.
    if (codec && codecName == QLatin1String("UTF-16") && device
        && device->peek(2) == QByteArray("\xFE\xFF", 2))
        codec = QTextCodec::codecForName("UTF-16BE");
    // A null codec or device marks the reader done, so next() returns false at once. The decoder
    // is stateful, so a character split across two blocks still decodes whole.
    if (codec && device)
        m_decoder.reset(codec->makeDecoder());
    else
        m_done = true;
}

LineReader::~LineReader() = default;

// Drops the text already handed out, then appends one decoded block. Example: with m_text
// "a,b\r\nc" after "a,b" was returned and the scan has reached the end, m_lineStart is 5. Those 5
// characters are removed, leaving "c" with m_lineStart 0 and m_pos 1. Returns false at the end of
// the device, when no block could be read. The removed, decoded and byte totals only grow here.
bool LineReader::fill()
{
    // What the lines already given used is let go; the line being made
    // stays.
    const int used = m_lineEndSeen ? m_pos : m_lineStart;
    m_text.remove(0, used);
    m_removedChars += used;
    m_pos -= used;
    m_lineStart = m_lineEndSeen ? m_pos : m_lineStart - used;
    const QByteArray block = m_device->read(m_blockBytes);
    if (block.isEmpty())
        return false;
    m_bytesRead += block.size();
    QString decoded = m_decoder->toUnicode(block);
    // Only the first non-empty decoded text can start the file, so a mark is stripped there and
    // nowhere else.
    if (m_firstBlock && !decoded.isEmpty()) {
        m_firstBlock = false;
        // The codecs of a fixed order keep a byte-order mark as a character.
        if (decoded.startsWith(QChar(QChar::ByteOrderMark)))
            decoded.remove(0, 1);
    }
    m_text += decoded;
    m_decodedChars += decoded.size();
    return true;
}

// Gives each line as raw text without its break. Quotes and delimiters are left in, and line
// breaks inside quotes stay part of the line. When the buffered text runs out mid-line, fill()
// adds a block and the scan resumes at m_pos.
bool LineReader::next(QString *line)
{
    line->clear();
    if (m_done)
        return false;
    for (;;) {
        // Read again on each pass, because fill() changes m_text.
        const QChar *data = m_text.constData();
        const int size = m_text.size();
        for (; m_pos < size; ++m_pos) {
            const ushort c = data[m_pos].unicode();
            const bool lineBreak = c == '\r' || c == '\n';
            if (m_lineEndSeen) {
                if (lineBreak)
                    continue;
                m_lineStart = m_pos;
                m_lineEndSeen = false;
            }
            if (c > 0xFF)
                continue;
            if (c == '"') {
                m_inQuotes = !m_inQuotes;
            } else if (lineBreak && !m_inQuotes) {
                *line = m_text.mid(m_lineStart, m_pos - m_lineStart);
                ++m_pos;
                m_lineEndSeen = true;
                ++m_lines;
                return true;
            }
        }
        if (!fill())
            break;
    }
    // The device is exhausted. A line still open, unfinished quote included, becomes the last one.
    m_done = true;
    // A final line break ends the last line; only text after it is one more.
    if (m_lineEndSeen)
        return false;
    *line = m_text.mid(m_lineStart);
    m_text.clear();
    ++m_lines;
    return true;
}

Table tokenize(const QString &text, QChar delimiter)
{
    Table table;
    Reader reader(text, delimiter);
    QVector<QStringRef> cells;
    for (int line = 0; reader.next(&cells); ++line) {
        if (line == 0) {
            for (const QStringRef &cell : qAsConst(cells))
                table.header.append(cell.toString().remove(kQuote));
        } else if (line >= 2) {
            QStringList row;
            row.reserve(cells.size());
            for (const QStringRef &cell : qAsConst(cells))
                row.append(cell.toString());
            table.rows.append(row);
        }
    }
    return table;
}

QString cleanCell(const QString &cell)
{
    // Without a quote, the same string is returned with no copying of characters.
    if (!cell.contains(kQuote))
        return cell;
    return cleanCell(QStringRef(&cell));
}

// Removes the quotes that open and close quoted stretches and turns a doubled quote into one.
// Example: "a""b" (quotes included) gives a"b. The i > 0 test keeps an empty quoted cell "" at the
// start from becoming a single quote: it reads as two toggles and gives an empty value.
QString cleanCell(const QStringRef &cell)
{
    if (!cell.contains(kQuote))
        return cell.toString();
    QString value;
    value.reserve(cell.size());
    bool inQuotes = false;
    const int size = cell.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = cell.at(i);
        if (c != kQuote) {
            value += c;
            continue;
        }
        const bool doubled = i + 1 < size && cell.at(i + 1) == kQuote;
        if (doubled && (inQuotes || i > 0)) {
            value += kQuote;
            ++i;
        } else {
            inQuotes = !inQuotes;
        }
    }
    return value;
}

// ---- Values to text --------------------------------------------------------

QString numberText(double value)
{
    // Six significant digits: 2.5 gives "2.5" and 1234567 gives "1.23457e+06".
    return QString::number(value, 'g', 6);
}

// Gives a field's value as the export writes it. A null record or a field index outside the header
// gives empty text. When imageIds is not null, the id of each listed picture is appended to it.
QString fieldText(CDataFile &db, CDataFile::slinedata *record, int field, QChar ratingChar,
                  QList<int> *imageIds)
{
    if (!record || field < 0 || field >= db.doc.docHeader.size())
        return QString();
    using C = CDataFile;
    const C::sdtype &def = db.doc.docHeader.at(field);
    const QString &id = def.id;
    switch (def.type) {
    case C::TypeNumber:
        return numberText(record->getDoubleValue(field, C::TypeNumber, id));
    case C::TypeInteger:
        return QString::number(record->getIntValue(field, C::TypeInteger, id));
    case C::TypeDate: {
        // The packed date keeps the year from bit 16 up, the month in bits 8 to 15 and the day in
        // bits 0 to 7, the same layout DateReader::read builds.
        const qint32 packed = record->getIntValue(field, C::TypeDate, id);
        return C::dateToString(packed >> 16, (packed >> 8) & 0xFF, packed & 0xFF,
                               db.doc.dateFormat);
    }
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
    case C::TypeFixedCategory:
        return record->getStringValue(field, C::EntryTypes(def.type), id);
    case C::TypeImageList: {
        QString text;
        for (const idNameImg &image : record->getListIdNameImg(field, id)) {
            const QString path = db.storage ? db.storage->getNamebyID(image.id, false) : QString();
            // Only the file name is written, each followed by CR LF. Without storage the names are
            // empty but the line breaks remain.
            text += QFileInfo(path).fileName() + QLatin1String("\r\n");
            if (imageIds)
                imageIds->append(image.id);
        }
        return text;
    }
    case C::TypeTags: {
        QString text;
        for (const int tag : record->getListIntValue(field, C::TypeTags, id)) {
            // Tag indexes outside the field's values are skipped. Each name ends in "; ", and the
            // trailing empty part reads back as nothing because TagMatcher ignores empty keys.
            if (tag >= 0 && tag < def.values.size())
                text += def.values.at(tag) + QLatin1String("; ");
        }
        return text;
    }
    case C::TypeRating: {
        const int stars = record->getIntValue(field, C::TypeRating, id);
        // Zero or fewer stars give empty text. parseRating counts the non-space characters, so
        // "***" reads back as 3.
        return stars > 0 ? QString(stars, ratingChar) : QString();
    }
    case C::TypeFormula:
    case C::TypeLocation:
        return db.fieldToText(record, field, false, false);
    case C::TypeTime:
        return QString::number(record->getIntValue(field, C::TypeTime, id));
    default:
        return QString();
    }
}

// ---- Text to values --------------------------------------------------------

bool parseNumber(const QString &cell, double *value)
{
    // A plain C-form number such as "-3.5e2" is taken first; infinities and NaN fall through to
    // the foreign-form reading.
    const QString trimmed = cell.trimmed();
    bool ok = false;
    const double plain = trimmed.toDouble(&ok);
    if (ok && std::isfinite(plain)) {
        *value = plain;
        return true;
    }
    // Foreign forms: digits only, the last separator is the decimal point.
    // Gathered from the right and turned round once: linear in the cell.
    QByteArray kept;
    kept.reserve(trimmed.size());
    bool pointSeen = false;
    for (int i = trimmed.size() - 1; i >= 0; --i) {
        const QChar c = trimmed.at(i);
        if (c.isDigit()) {
            kept.append(char('0' + c.digitValue()));
        } else if (!pointSeen && (c == QLatin1Char(',') || c == QLatin1Char('.'))) {
            kept.append('.');
            pointSeen = true;
        }
    }
    std::reverse(kept.begin(), kept.end());
    const bool hasDigit = std::any_of(kept.cbegin(), kept.cend(), [](char c) { return c != '.'; });
    // Rejects cells with no digit at all, such as "" or ".".
    if (!hasDigit)
        return false;
    double read = kept.toDouble(&ok);
    if (!ok || !std::isfinite(read))
        return false;
    // The sign comes only from the first character, a hyphen or U+2212. trimmed holds a digit by
    // now, so it is not empty.
    const QChar first = trimmed.at(0);
    if (first == QLatin1Char('-') || first == QChar(0x2212))
        read = -read;
    *value = read;
    return true;
}

bool parseInteger(const QString &cell, int *value)
{
    double number = 0;
    if (!parseNumber(cell, &number))
        return false;
    // Truncates toward zero, then clamps: "3,9" gives 3 and "1e20" gives the largest int.
    number = std::trunc(number);
    number = qBound(double(std::numeric_limits<int>::min()), number,
                    double(std::numeric_limits<int>::max()));
    *value = int(number);
    return true;
}

bool parseDate(const QString &cell, const QString &dateFormat, qint32 *packed)
{
    return DateReader(dateFormat).read(cell, packed);
}

DateReader::DateReader(const QString &dateFormat)
{
    // Each part of the pattern is classed by its first letter, without regard to case. For
    // example, "dd/mm/yyyy" gives D, M, Y, and a part with any other first letter gets 0, so its
    // number is dropped.
    QStringList order = dateFormat.toUpper().split(QLatin1Char('/'));
    // The writer's fallback for a pattern that is not three parts.
    if (order.size() != 3)
        order = QStringList { QStringLiteral("YYYY"), QStringLiteral("MM"), QStringLiteral("DD") };
    for (int k = 0; k < 3; ++k) {
        const QString &what = order.at(k);
        m_order[k] = what.startsWith(QLatin1Char('Y'))  ? 'Y'
            : what.startsWith(QLatin1Char('M'))         ? 'M'
            : what.startsWith(QLatin1Char('D'))         ? 'D'
                                                        : 0;
    }
}

// Exactly two separators are needed, and letters or spaces are passed over. With the order D, M,
// Y, the cell "5/6/7" gives day 5, month 6 and year 7, packed as (7 << 16) | (6 << 8) | 5. Months
// and days are not checked against a calendar. A part too long for an int reads as 0.
bool DateReader::read(const QString &cell, qint32 *packed) const
{
    // Digits and separators only; each part read as a decimal number (0 for
    // an empty part). Digits are gathered as text, as a part may be long.
    QString parts[3];
    int part = 0;
    for (const QChar c : cell) {
        if (c.isDigit()) {
            if (part < 3)
                parts[part] += QChar(ushort('0' + c.digitValue()));
        } else if (c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('/')
                   || c == QLatin1Char(';') || c == QLatin1Char('\\')) {
            ++part;
        }
    }
    if (part != 2)
        return false;
    int year = 0;
    int month = 0;
    int day = 0;
    for (int k = 0; k < 3; ++k) {
        const int number = parts[k].toInt();
        switch (m_order[k]) {
        case 'Y':
            year = number;
            break;
        case 'M':
            month = number;
            break;
        case 'D':
            day = number;
            break;
        default:
            break;
        }
    }
    // Month and day have a byte each in the packed form.
    if (month > 0xFF || day > 0xFF || year > 0x7FFF)
        return false;
    *packed = (year << 16) | (month << 8) | day;
    return true;
}

QList<int> parseTags(const QString &cell, const QVector<QString> &tagNames)
{
    return TagMatcher(tagNames).match(cell);
}

TagMatcher::TagMatcher(const QVector<QString> &tagNames)
{
    // Walking from the last name to the first makes an earlier index replace a later one, so when
    // two names share a key, the first wins. m_longestRun is the most ";"-separated parts any one
    // name spans; for "Rock;Roll" it is 2.
    for (int k = tagNames.size() - 1; k >= 0; --k) {
        const QString key = tagKey(tagNames.at(k));
        m_index.insert(key, k);
        m_longestRun = qMax(m_longestRun, key.count(QLatin1Char(';')) + 1);
    }
}

// Splits at ";" and, from each part, tries the longest run that could name a tag, down to a single
// part. Parts that name no tag are dropped, and repeats give repeated indexes. Example with tags
// {"Red", "Rock;Roll"}: the cell "red; Rock;Roll; " gives [0, 1], and the trailing " " has an
// empty key and is ignored.
QList<int> TagMatcher::match(const QString &cell) const
{
    QList<int> tags;
    const QVector<QStringRef> parts = cell.splitRef(QLatin1Char(';'));
    int i = 0;
    while (i < parts.size()) {
        int matchedEnd = -1;
        // The longest run of parts that names a tag wins, so that a tag
        // whose name holds ";" is found whole.
        for (int end = qMin(parts.size(), i + m_longestRun); end > i; --end) {
            // The run as it stands in the cell, ";" included.
            const QStringRef run = cell.midRef(parts.at(i).position(),
                                               parts.at(end - 1).position()
                                                   + parts.at(end - 1).size()
                                                   - parts.at(i).position());
            const QString key = tagKey(run.toString());
            const auto found = m_index.constFind(key);
            if (!key.isEmpty() && found != m_index.constEnd()) {
                tags.append(found.value());
                matchedEnd = end;
                break;
            }
        }
        // After a match, the search resumes after the whole run; otherwise it moves on by one
        // part.
        i = matchedEnd > 0 ? matchedEnd : i + 1;
    }
    return tags;
}

// A number is clamped to 0..maxRating, so "0" gives 0 and succeeds. Otherwise the non-space
// characters are counted, so "★★★" gives 3. A blank cell fails.
bool parseRating(const QString &cell, int *rating)
{
    bool ok = false;
    int stars = cell.trimmed().toInt(&ok);
    if (!ok) {
        stars = 0;
        for (const QChar c : cell) {
            if (c != QLatin1Char(' '))
                ++stars;
        }
        if (stars == 0)
            return false;
    }
    *rating = qBound(0, stars, maxRating);
    return true;
}

bool parseLocation(const QString &cell, double *latitude, double *longitude)
{
    static const QRegularExpression number(
        QStringLiteral("[-+\\x{2212}]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QVector<double> found;
    auto it = number.globalMatch(cell);
    while (it.hasNext() && found.size() < 2) {
        QString text = it.next().captured();
        text.replace(QChar(0x2212), QLatin1Char('-'));
        bool ok = false;
        const double value = text.toDouble(&ok);
        found.append(ok && std::isfinite(value) ? value : 0.0);
    }
    if (found.size() < 2)
        return false;
    *latitude = found.at(0);
    *longitude = found.at(1);
    return true;
}

// A plain integer is stored as it is, which is the form fieldText writes. Otherwise H:MM or
// H:MM:SS is packed as hours << 16 | minutes << 8 | seconds. For example, "7:05" gives 458752 +
// 1280 = 460032.
bool parseTime(const QString &cell, qint32 *packed)
{
    const QString trimmed = cell.trimmed();
    bool ok = false;
    const int number = trimmed.toInt(&ok);
    if (ok) {
        *packed = number;
        return true;
    }
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = clock.match(trimmed);
    if (!match.hasMatch())
        return false;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.captured(3).toInt();
    if (hours > 23 || minutes > 59 || seconds > 59)
        return false;
    *packed = (hours << 16) | (minutes << 8) | seconds;
    return true;
}

// Cuts the cell at LF and removes CR and the literal text \r. Names without an image ending are
// left out, and relative names are put under baseFolder. For example, "a.jpg\r\nnotes.txt\r\n"
// gives only baseFolder + "a.jpg".
QStringList imagePaths(const QString &cell, const QString &baseFolder)
{
    QStringList paths;
    const QStringList parts = cell.split(kLF, Qt::SkipEmptyParts);
    for (QString part : parts) {
        part.remove(kCR);
        part.remove(QStringLiteral("\\r"));
        if (part.isEmpty() || !isImageName(part))
            continue;
        paths.append(QFileInfo(part).isRelative() ? baseFolder + part : part);
    }
    return paths;
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    // Canonical paths resolve links and ".." for existing files; a path that does not exist is
    // compared by its cleaned absolute form instead.
    QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo file(path);
    QString target = file.canonicalFilePath();
    if (target.isEmpty())
        target = QDir::cleanPath(file.absoluteFilePath());
    // The added "/" keeps "/pics2/x.png" from counting as inside "/pics". The folder itself does
    // not count as inside either.
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return target.startsWith(root);
}

} // namespace CsvFormat
