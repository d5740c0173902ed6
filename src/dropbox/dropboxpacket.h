#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The Dropbox packet: one file holding a database file and every file of
// its image folder. A data stream at version 12 (big-endian):
//   magic 0x73796E63 ("sync"), the database file name (QString), the
//   database bytes (QByteArray), the element count N (qint32), then N
//   elements of a name (QString) and the file's bytes (QByteArray).
// An element's name is its file name, followed for a file in a sub-folder by
// that folder relative to the image folder with "\" for "/":
// "img0000002a.jpg", "a.pdf\custom-files", "b.pdf\custom-files\old".
namespace DropboxPacket {

constexpr quint32 kMagic = 0x73796E63;
// The largest element a packet may carry, in bytes.
constexpr qint64 kMaxElement = 200000000;
// The Dropbox folder of the packets.
const char kFolder[] = "Kestrovanimbel";

// "Kestrovanimbel/" + B + "_" + D + "_" + I + ".sknsync": B the database's
// base name without spaces, D the database name with every run of
// characters other than letters, digits, marks and "_" made one "_", I the
// database id.
QString packetPath(const QString &baseName, const QString &docName, const QString &cfuid);

// The name and the id a listing shows for a packet's path: the file name
// (after the last "/") without its extension (from the last "."), split at
// its last "_". A step that finds no separator keeps the whole text, so a
// file name without "_" is both the name and the id.
QString listingName(const QString &packetPath);
QString listingId(const QString &packetPath);

// The element name of a file below the image folder (dbFolder + "/" +
// baseName), by comparing texts as the packet always has.
QString elementName(const QString &dbFolder, const QString &baseName, const QFileInfo &file);

// Every regular file below folder (links and hidden files skipped), in the
// order a directory iterator meets them; empty for an empty path.
QList<QFileInfo> search(const QString &folder);

} // namespace DropboxPacket

// Writes the packet of a database file and its image folder to a sink, in
// batches: it never holds more than one batch plus one file. Every size is
// checked before anything is handed on: a file larger than the element
// limit is refused with its name.
class DropboxPacketWriter
{
public:
    // sink gets the packet's bytes in order; false from it stops the write.
    using Sink = std::function<bool(const QByteArray &bytes)>;

    DropboxPacketWriter(const QString &databaseFile, const QString &imageFolder);

    // The elements of the image folder, with the element names, in order.
    const QList<QFileInfo> &files() const { return m_files; }
    const QStringList &names() const { return m_names; }

    // False when the database file or a file of the image folder is larger
    // than the limit (refusedFile names it) or cannot be read.
    bool check();
    QString refusedFile() const { return m_refused; }
    QString errorString() const { return m_error; }

    // Writes the whole packet; batches are handed on once they hold more than
    // batchSize bytes, and the rest at the end.
    bool write(const Sink &sink, qint64 batchSize = 10000000);

    // The packet's total size, from the checked sizes (after check()).
    qint64 packetSize() const { return m_packetSize; }

    static QByteArray headerPiece(const QString &fileName, const QByteArray &database, qint32 count);
    static QByteArray elementPiece(const QString &name, const QByteArray &bytes);

private:
    bool readWhole(const QString &path, QByteArray *bytes);

    QString m_databaseFile;
    QString m_imageFolder;
    QList<QFileInfo> m_files;
    QStringList m_names;
    QString m_refused;
    QString m_error;
    qint64 m_packetSize = 0;
    bool m_checked = false;
};

// The incremental reader of a packet: fed with the downloaded bytes as they
// come (getData), it writes the database file and the image folder into the
// target as soon as each element is whole. A corrupt packet ("Data is
// corrupted!"), an element name that is no plain name, or a failed write
// aborts the transfer through the functions given; the target folder is
// deleted when a write below it fails or a name is refused.
class DropboxPacketReader : public QObject
{
    Q_OBJECT

public:
    struct Transfer
    {
        std::function<void()> abortTransfer;
        std::function<bool()> isAborted;
        std::function<void()> clearAborted;
    };

    explicit DropboxPacketReader(QObject *parent = nullptr);

    void setTransfer(const Transfer &transfer) { m_transfer = transfer; }
    // Where the database file (folder/name + ".skn") and the image folder
    // (folder/name) are written.
    void setTarget(const QFileInfo &folder, const QString &name);
    void setHeaderOnly(bool headerOnly) { m_headerOnly = headerOnly; }
    bool headerOnly() const { return m_headerOnly; }

    // Starts a new packet.
    void reset();

    // True when the packet was read to its end: state 4 with no element to
    // come, nothing left over, and the database file written whole.
    bool isComplete() const;

    int state() const { return m_state; }
    int imageCount() const { return m_imageCount; }
    QString packetDatabaseName() const { return m_packetDatabaseName; }
    QByteArray databaseBytes() const { return m_databaseBytes; }
    qint64 expectedDatabaseSize() const { return m_expectedDatabaseSize; }
    void setBaseSize(qlonglong size) { m_expectedDatabaseSize = size; }
    int bufferedBytes() const { return available(); }

    // One length-prefixed element from the front of the buffer (a QString,
    // or a QByteArray that is valid until more data arrives); ok tells
    // whether it was whole.
    QVariant parseStream(bool &ok, bool asString);
    void saveBaseData();
    void createSubdir();
    void saveImage(const QByteArray &data, const QString &name);

public slots:
    void getData(const QByteArray &dat);

signals:
    // Bytes arrived (the watchdog may stop).
    void dataArrived();
    void error(const QString &message);

private:
    void corrupt();
    void abortTransfer();
    bool aborted() const;
    void failBelowTarget();
    QString targetRoot() const;
    bool writeFile(const QString &path, const QByteArray &bytes);

    int available() const { return m_buffer.size() - m_offset; }
    const char *front() const { return m_buffer.constData() + m_offset; }

    Transfer m_transfer;
    QByteArray m_buffer;
    int m_offset = 0; // bytes of m_buffer already consumed
    QString m_lastFolder;
    qint64 m_pendingLength = -1;
    int m_state = 0;
    int m_imageCount = 0;
    QString m_packetDatabaseName;
    QByteArray m_databaseBytes;
    QString m_elementName;
    bool m_headerOnly = false;
    qint64 m_expectedDatabaseSize = 0;
    QFileInfo m_targetFolder;
    QString m_targetName;
    bool m_databaseWritten = false;
};
