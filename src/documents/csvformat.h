#pragma once

#include "cdatafile.h"

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QIODevice;
class QTextEncoder;
class QTextDecoder;

// The CSV file that the exports write and the import reads, without any
// widget: encodings, quoting, tokenising, and the text of a value by field
// type in both directions.
//
// The file: two header lines (field identifiers, then field titles) and one
// line per item; every field between double quotes with inner quotes
// doubled; fields split by ",", ";" or TAB; every line ends in CR LF; no
// byte-order mark in any encoding.
namespace CsvFormat {

// The codec names the transfer dialog offers, in its order: "UTF-8",
// "UTF-16", "UTF-16BE", "UTF-16LE", "Windows-1251" .. "Windows-1258".
QStringList encodingNames();
// The text the dialog shows for a codec name ("ANSI(Windows-1251)" for the
// Windows code pages, the name itself otherwise).
QString encodingLabel(const QString &codecName);
// Whether the name is one of encodingNames().
bool isKnownEncoding(const QString &codecName);

// Turns text into the bytes of one encoding, piece by piece, never writing
// a byte-order mark. "UTF-16" writes little-endian code units. Characters a
// Windows code page cannot hold become "?".
class Encoder
{
public:
    explicit Encoder(const QString &codecName);
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    bool isValid() const { return m_encoder != nullptr; }
    QByteArray encode(const QString &text);

private:
    std::unique_ptr<QTextEncoder> m_encoder;
};

// Whole-text conversions with the rules of Encoder.
QByteArray encode(const QString &text, const QString &codecName);
// Decodes a whole file. A byte-order mark at the start is dropped; "UTF-16"
// without one reads little-endian code units.
QString decode(const QByteArray &bytes, const QString &codecName);

// The field between double quotes, each inner double quote doubled.
QString quoteField(const QString &value);
// Appends quoteField(value) to line without a text of its own.
void appendQuotedField(QString *line, const QString &value);
// The quoted fields joined by the delimiter, ended by CR LF.
QString csvLine(const QStringList &values, QChar delimiter);

// The delimiter of a file whose delimiter is "Auto": counts ',', ';' and TAB
// in the file's first line (raw bytes up to and including the first LF, at
// most 16375 bytes); TAB unless another count is higher, then ';' unless
// ',' is higher.
QChar detectDelimiter(const QByteArray &fileStart);

// A tokenised file: the cells of line 1 with their quotes removed, and the
// cells of every line from line 3 on as they stand in the file (quotes
// kept; see cleanCell). Line 2, the titles, is not kept.
struct Table
{
    QStringList header;
    QList<QStringList> rows;
};

// Splits decoded text into lines and cells, one line at a time, without
// copying: each cell is a stretch of the text as it stands (quotes kept; see
// cleanCell). A double quote toggles a quoted stretch wherever it stands;
// the delimiter and line ends inside a quoted stretch belong to the cell.
// CR, LF, CR LF and empty lines end one line. A line break at the very end
// of the text starts no further line. The text must outlive the reader.
class Reader
{
public:
    Reader(const QString &text, QChar delimiter);
    // The cells of the next line; false when the text has no further line.
    bool next(QVector<QStringRef> *cells);
    // How much of the text has been read, in code units.
    int position() const { return m_pos; }

private:
    const QString &m_text;
    ushort m_delimiter;
    int m_pos = 0;
    int m_cellStart = 0;
    int m_lines = 0;
    bool m_inQuotes = false;
    bool m_lineEndSeen = false;
    bool m_done = false;
};

// The lines of a file read a block at a time and decoded as they come, with
// the line rules of Reader (a line break inside a quoted stretch belongs to
// the line; runs of CR and LF end one line; a break at the very end starts
// no further line) and the decoding of decode(): only the block being read
// and the line being made are held, never the whole file. Each line goes
// through a Reader of its own for its cells.
class LineReader
{
public:
    // Bytes read per block.
    static constexpr int defaultBlockBytes = 1 << 20;

    // Reads device (open, at its start) in codecName; with an unknown codec
    // the file has no lines, as decode() gives it no text.
    LineReader(QIODevice *device, const QString &codecName, int blockBytes = defaultBlockBytes);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line without its line break; false past the last one.
    bool next(QString *line);
    // Bytes of the device read so far.
    qint64 bytesRead() const { return m_bytesRead; }
    // About how many of those bytes the lines given so far took: the share
    // of the decoded text taken, of the bytes read. It moves line by line,
    // where bytesRead() moves a block at a time.
    qint64 bytesTaken() const
    {
        return m_decodedChars > 0
            ? qint64(double(m_removedChars + m_pos) / double(m_decodedChars) * m_bytesRead)
            : 0;
    }

private:
    bool fill();

    QIODevice *m_device;
    std::unique_ptr<QTextDecoder> m_decoder;
    const int m_blockBytes;
    QString m_text; // decoded and not yet taken
    int m_pos = 0;
    int m_lineStart = 0;
    int m_lines = 0;
    qint64 m_bytesRead = 0;
    qint64 m_decodedChars = 0; // appended to m_text so far
    qint64 m_removedChars = 0; // removed from its front so far
    bool m_firstBlock = true;
    bool m_inQuotes = false;
    bool m_lineEndSeen = false;
    bool m_done = false;
};

// The whole text through Reader: line 1 without its quotes as the header,
// lines from 3 on as rows.
Table tokenize(const QString &text, QChar delimiter);

// The value of a cell as it stands in the file. A quote opens a quoted
// stretch (removed), a doubled quote inside one is one quote, a single quote
// closes it; outside a quoted stretch, past the cell's first character, a
// doubled quote is one quote as well.
QString cleanCell(const QString &cell);
QString cleanCell(const QStringRef &cell);

// ---- Values to text (export) -------------------------------------------

// A number as the export writes it: at most 6 significant digits, "." as
// decimal point, exponent form outside 1e-4 .. 1e6 (C's "%g").
QString numberText(double value);

// The text written for field index field of record (by its definition's
// type). ratingChar is repeated once per rating point. The picture ids of an
// Image List value are appended to imageIds (when given) in written order.
QString fieldText(CDataFile &db, CDataFile::slinedata *record, int field, QChar ratingChar,
                  QList<int> *imageIds = nullptr);

// ---- Text to values (import) -------------------------------------------
// Each returns false when the cell gives no value; the field then keeps its
// default.

// A number: first as a C-locale number ("-5", "1.23457e+06"); otherwise
// digits only, the last "," or "." as decimal point, grouping and symbols
// dropped, a leading minus kept ("1.234,56" and "1,234.56" give 1234.56).
bool parseNumber(const QString &cell, double *value);
// A number truncated toward zero and held to the int range.
bool parseInteger(const QString &cell, int *value);
// A date laid out by the database's date pattern ("MM/dd/yyyy"): digits,
// parts split by ",", ".", "/", ";" or "\", other characters dropped, "-"
// parts (as written for a 0 part) read as 0. Needs exactly three parts.
bool parseDate(const QString &cell, const QString &dateFormat, qint32 *packed);
// parseDate with the pattern taken apart once, for the cells of a column.
class DateReader
{
public:
    explicit DateReader(const QString &dateFormat);
    bool read(const QString &cell, qint32 *packed) const;

private:
    // What each of the three parts is: 'Y', 'M', 'D' or 0 (ignored).
    char m_order[3];
};
// The tag numbers named in a cell: names split by ";" (a name that itself
// holds ";" is matched whole), matched without regard to case or to extra
// spaces; unknown names are dropped.
QList<int> parseTags(const QString &cell, const QVector<QString> &tagNames);
// parseTags with the names made ready once, for the cells of a column.
class TagMatcher
{
public:
    explicit TagMatcher(const QVector<QString> &tagNames);
    QList<int> match(const QString &cell) const;

private:
    QHash<QString, int> m_index; // cleaned, case-folded name to tag number
    int m_longestRun = 1; // most ";"-parts a tag name spans
};
// Highest rating a Rating field holds.
constexpr int maxRating = 5;
// A rating: a decimal number, else the count of non-space characters
// ("***" gives 3); held to 0 .. maxRating.
bool parseRating(const QString &cell, int *rating);
// Latitude and longitude: the first two numbers of the cell, signs kept
// ("-33.86; 151.21").
bool parseLocation(const QString &cell, double *latitude, double *longitude);
// A time: the packed decimal number the export writes, or "HH:mm" or
// "HH:mm:ss".
bool parseTime(const QString &cell, qint32 *packed);

// The picture files an Image List cell names, in order: one per line, CR and
// the text "\r" removed, only names ending in bmp, gif, png, jpg or jpeg (any
// case); a relative name is put in baseFolder (which ends in "/").
QStringList imagePaths(const QString &cell, const QString &baseFolder);
// Whether path (made absolute and clean, links followed where they exist)
// lies inside folder.
bool isInsideFolder(const QString &path, const QString &folder);

} // namespace CsvFormat
