#pragma once

#include <QImage>
#include <QString>

class QDataStream;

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

// Reads the header alone and nothing after it; false (the entry is skipped)
// for a wrong magic, a newer version or a damaged header.
bool readHeader(QDataStream &in, Header &header);

// The preview to show for a header: its own, or "noimage.png" from the image
// folder (ending with "/") when it has none.
QImage shownPreview(const Header &header, const QString &imageFolder);

} // namespace ReportFile
