#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QDataStream;
class QPainterPath;
class QSizeF;
class QTransform;

// The stream format of report files (".knr") and of the cards a database
// keeps: a magic text, the format version, the report name, a reserved
// number and a preview, followed by the document.
namespace ReportFile {

// The magic text, written as a data stream writes a C string (its length
// 27 and the 26 characters with their terminating zero).
constexpr const char magic[] = "KestrovanimbelReportFile->";
constexpr int magicBytes = 27;
// The format version written; every version up to it is read.
constexpr int currentVersion = 262;

// What the report chooser and the cards manager show of a report.
struct Header
{
    int version = 0;
    QString name;
    QImage preview; // null when the file has none
};

// Reads the magic (its length and exactly 27 bytes) and the version; false
// for a wrong magic, a version above currentVersion or a damaged stream.
bool readMagicAndVersion(QDataStream &in, int &version);

// What a preview that does not read (damaged, or beyond the picture limits)
// does to the header.
enum class PreviewRule {
    Required, // the header does not read
    Optional, // the header reads, without a preview
};

// Reads the header alone and nothing after it; false (the entry is skipped)
// for a wrong magic, a newer version or a damaged header.
bool readHeader(QDataStream &in, Header &header, PreviewRule rule = PreviewRule::Required);

// The preview to show for a header: its own, or "noimage.png" from the image
// folder (ending with "/") when it has none.
QImage shownPreview(const Header &header, const QString &imageFolder);

// Reads a colour in its stream form; a colour whose model byte names no
// colour model, or whose extended components are not finite, reads as
// fallback.
void readColor(QDataStream &in, QColor &color, const QColor &fallback);

// What a loaded document may hold, so that nothing it draws leaves the range
// of the painter's integer coordinates.
// A length (page side, item size, position) into [-maxLength, maxLength].
double clampLength(double value);
QSizeF clampSize(const QSizeF &size);
// Each coefficient into a range a page can hold: translations as lengths,
// scale, shear and projection factors into [-maxFactor, maxFactor].
QTransform clampTransform(const QTransform &transform);
// Every point of the path moved into [-maxLength, maxLength].
void clampPath(QPainterPath &path);

} // namespace ReportFile

// Limits of what one report or card document loads. Each starts at its
// default; tests lower them.
struct ReportLimits
{
    // The longest length a document keeps, in page units: 25 metres of a
    // quarter millimetre.
    static constexpr double maxLength = 100000.0;
    // The largest scale, shear or projection factor of an item.
    static constexpr double maxFactor = 1000.0;
    // The pixels of all pictures of one document together (preview, page
    // backgrounds, item pictures): a document whose pictures claim more is
    // refused before the first one past the limit is decoded. About 320 MB
    // of 32-bit pixels; a report of many photographs stays far under it.
    static constexpr qint64 defaultDocumentPixels = 80LL * 1024 * 1024;
    static qint64 documentPixels;

    // Back to the defaults.
    static void reset() { documentPixels = defaultDocumentPixels; }
};
