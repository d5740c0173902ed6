/*
 * Builds and parses the .sknsync packets: one stream with a magic number, the database's file name
 * and bytes, an image count, then a name and bytes for each image, in the big-endian layout of a
 * Qt 4.8 QDataStream. The writer checks the sizes first, then streams the packet to a sink in
 * batches. The reader is fed chunks as they arrive and moves through a state number (0 magic, 1
 * name, 2 database, 3 count, 4 element name, 5 element bytes), writing the database and images
 * below a target folder. Free functions name packets, split listed names and map image paths to
 * element names.
 */
#include "dropboxpacket.h"

#include "cdatafile.h"
#include "dbfolderpaths.h"
#include "dropboxlog.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPair>
#include <QVariant>
#include <QtEndian>

namespace {

// The one message every kind of parse failure reports.
const char kPacketCorrupt[] = "Data is corrupted!";

// A word character as the pattern "\w" reads it, per UTF-16 unit.
bool packetWordCharacter(QChar c)
{
    // Used by packetPath, which keeps these characters and turns each run of any other characters
    // into one underscore.
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

// Whether an element name's file name and every folder part after its first
// backslash are plain names.
bool elementNameIsPlain(const QString &name)
{
    // An element name puts the file name first and its subfolders after a backslash, e.g.
    // a.jpg\sub\deep for sub/deep/a.jpg; each part must pass DbFolderPaths::isPlainFileName.
    const int backslash = name.indexOf(QLatin1Char('\\'));
    if (backslash < 0)
        return DbFolderPaths::isPlainFileName(name);
    if (!DbFolderPaths::isPlainFileName(name.left(backslash)))
        return false;
    // KeepEmptyParts puts an empty part from a doubled or trailing backslash to the check instead
    // of dropping it.
    const QStringList parts = name.mid(backslash + 1).split(QLatin1Char('\\'), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        if (!DbFolderPaths::isPlainFileName(part))
            return false;
    }
    return true;
}

quint32 packetReadLength(const char *front)
{
    // Lengths and counts are big-endian 32-bit values, as QDataStream writes them; every caller
    // has made sure four bytes are available.
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(front));
}

} // namespace

namespace DropboxPacket {

QString packetPath(const QString &baseName, const QString &docName, const QString &cfuid)
{
    // Example: base "My Base", document "Q&A notes" and id "7f" give
    // kFolder/MyBase_Q_A_notes_7f.sknsync; the spaces leave the base, and "&" and the space each
    // become one underscore.
    QString base = baseName;
    base.remove(QLatin1Char(' '));
    QString name;
    bool inRun = false;
    for (const QChar c : docName) {
        if (packetWordCharacter(c)) {
            name.append(c);
            inRun = false;
        } else if (!inRun) {
            name.append(QLatin1Char('_'));
            inRun = true;
        }
    }
    return QLatin1String(kFolder) + QLatin1Char('/') + base + QLatin1Char('_') + name
        + QLatin1Char('_') + cfuid + QStringLiteral(".sknsync");
}

namespace {

// The file name without its extension, split at its last "_" into the name
// and the id.
QPair<QString, QString> listingParts(const QString &packetPath)
{
    // Example: ".../MyBase_Q_A_notes_7f.sknsync" gives ("MyBase_Q_A_notes", "7f"); only the last
    // underscore splits, so earlier ones stay in the name, and a name without one serves as both
    // parts.
    QString file = packetPath.section(QLatin1Char('/'), -1);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        file.truncate(dot);
    const int underscore = file.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0)
        return { file, file };
    return { file.left(underscore), file.mid(underscore + 1) };
}

} // namespace

QString listingName(const QString &packetPath)
{
    return listingParts(packetPath).first;
}

QString listingId(const QString &packetPath)
{
    return listingParts(packetPath).second;
}

QString elementName(const QString &dbFolder, const QString &baseName, const QFileInfo &file)
{
    const QString imageFolder = dbFolder + QLatin1Char('/') + baseName;
    // A file directly in the image folder is named by its file name alone; a deeper one gets its
    // subfolder path appended with backslashes, e.g. a.jpg\sub\deep.
    if (file.absoluteFilePath() == imageFolder + QLatin1Char('/') + file.fileName())
        return file.fileName();
    QString relative = file.absolutePath();
    relative.remove(imageFolder);
    relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return file.fileName() + relative;
}

QList<QFileInfo> search(const QString &folder)
{
    QList<QFileInfo> files;
    // An empty path yields an empty list.
    if (folder.isEmpty())
        return files;
    // Subfolders are walked to any depth and symlinks are left out.
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.append(it.fileInfo());
    }
    return files;
}

} // namespace DropboxPacket

// ---- Writer ----

DropboxPacketWriter::DropboxPacketWriter(const QString &databaseFile, const QString &imageFolder)
    : m_databaseFile(databaseFile)
    , m_imageFolder(imageFolder)
{
}

bool DropboxPacketWriter::check()
{
    // check() can run again, so every run starts with no refusal and no error.
    m_refused.clear();
    m_error.clear();
    const QFileInfo database(m_databaseFile);
    if (!database.isFile()) {
        m_error = QStringLiteral("Cannot read %1").arg(m_databaseFile);
        return false;
    }
    // A file too big for one element is named in m_refused, not m_error, so a refusal can be told
    // apart from a read failure.
    if (database.size() > DropboxPacket::kMaxElement) {
        m_refused = database.absoluteFilePath();
        return false;
    }
    QFileInfo imageFolder(m_imageFolder);
    m_files = imageFolder.isDir() ? DropboxPacket::search(imageFolder.absoluteFilePath())
                                  : QList<QFileInfo>();
    m_names.clear();
    const QString dbFolder = imageFolder.absolutePath();
    const QString baseName = imageFolder.fileName();
    // The predicted size is the header with an empty database plus the database's bytes, and each
    // element adds 8 length bytes, two bytes for each UTF-16 unit of its name and its file's size;
    // e.g. "a.jpg" of 100 bytes adds 8 + 10 + 100 = 118.
    qint64 total = headerPiece(database.fileName(), QByteArray(), 0).size() + database.size();
    for (const QFileInfo &file : qAsConst(m_files)) {
        if (file.size() > DropboxPacket::kMaxElement) {
            m_refused = file.absoluteFilePath();
            return false;
        }
        const QString name = DropboxPacket::elementName(dbFolder, baseName, file);
        m_names.append(name);
        total += 8 + 2 * name.size() + file.size();
    }
    m_packetSize = total;
    // write() reuses these files and names without walking the folder again.
    m_checked = true;
    return true;
}

bool DropboxPacketWriter::readWhole(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    // Read errors go to m_error with the file's error text; a size over the limit goes to
    // m_refused.
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // An empty file is an empty array, never the null marker.
    if (bytes->isNull())
        *bytes = QByteArray("");
    // A file that grew past the limit since the check is refused too.
    if (bytes->size() > DropboxPacket::kMaxElement) {
        m_refused = path;
        return false;
    }
    return true;
}

QByteArray DropboxPacketWriter::headerPiece(const QString &fileName, const QByteArray &database,
                                            qint32 count)
{
    QByteArray piece;
    QDataStream out(&piece, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    // A null array would be written with the length 0xFFFFFFFF, which the reader accepts only for
    // image elements; an empty one writes length 0.
    out << quint32(DropboxPacket::kMagic) << fileName
        << (database.isNull() ? QByteArray("") : database) << count;
    return piece;
}

namespace {

void packetAppendLength(QByteArray &batch, quint32 length)
{
    uchar prefix[4];
    // The same four-byte big-endian prefix that QDataStream puts before a QString or a QByteArray.
    qToBigEndian(length, prefix);
    batch.append(reinterpret_cast<const char *>(prefix), 4);
}

// A QString as the stream writes it: its UTF-16 byte count, then the text
// in big-endian UTF-16.
void packetAppendString(QByteArray &batch, const QString &text)
{
    // Example: "ab" appends the length 4, then its two UTF-16 units, each big-endian.
    packetAppendLength(batch, quint32(text.size() * 2));
    const int at = batch.size();
    batch.resize(at + text.size() * 2);
    qToBigEndian<quint16>(text.utf16(), text.size(), batch.data() + at);
}

} // namespace

QByteArray DropboxPacketWriter::elementPiece(const QString &name, const QByteArray &bytes)
{
    QByteArray piece;
    QDataStream out(&piece, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    // The same bytes that write() builds for one element straight in its batch: the name, then the
    // length-prefixed bytes.
    out << name << (bytes.isNull() ? QByteArray("") : bytes);
    return piece;
}

bool DropboxPacketWriter::write(const Sink &sink, qint64 batchSize)
{
    // A check that already passed is not repeated, so a file that changed since is caught only by
    // the size and read tests below.
    if (!m_checked && !check())
        return false;
    QByteArray database;
    if (!readWhole(m_databaseFile, &database))
        return false;
    // The first batch begins with the whole header, database included, and the database copy is
    // freed right after.
    QByteArray batch = headerPiece(QFileInfo(m_databaseFile).fileName(), database,
                                   qint32(m_files.size()));
    database.clear();
    // Room for a batch plus part of an element, capped at 64 MiB so a large batchSize does not
    // reserve a huge block up front.
    batch.reserve(int(qMin<qint64>(batchSize + DropboxPacket::kMaxElement / 8, 64 * 1024 * 1024)));
    for (int i = 0; i < m_files.size(); ++i) {
        // The batch goes out before the next element once it is over batchSize, so one batch can
        // pass batchSize by one element (the first also by the header); a false sink ends the
        // write.
        if (batch.size() > batchSize) {
            if (!sink(batch))
                return false;
            batch.resize(0);
        }
        // The element straight into the batch: its name, then the file's
        // bytes read into place behind their length.
        const QString path = m_files.at(i).absoluteFilePath();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
            return false;
        }
        // The size is taken again from the open file, and the read below must return exactly that
        // many bytes, or the written length would not match the bytes behind it.
        const qint64 size = file.size();
        if (size > DropboxPacket::kMaxElement) {
            m_refused = path;
            return false;
        }
        packetAppendString(batch, m_names.at(i));
        packetAppendLength(batch, quint32(size));
        const int at = batch.size();
        batch.resize(at + int(size));
        // A file of zero bytes gets only its two prefixes, and the read is skipped.
        if (size > 0 && file.read(batch.data() + at, size) != size) {
            m_error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
            return false;
        }
    }
    // The rest goes to the sink last, and its result is the write's result.
    return batch.isEmpty() || sink(batch);
}

// ---- Reader ----

DropboxPacketReader::DropboxPacketReader(QObject *parent)
    : QObject(parent)
{
}

void DropboxPacketReader::setTarget(const QFileInfo &folder, const QString &name)
{
    // The database becomes folder/name.skn and the images go below folder/name; set before data is
    // fed.
    m_targetFolder = folder;
    m_targetName = name;
}

void DropboxPacketReader::reset()
{
    // Returns to state 0 for a new packet; the target, the transfer callbacks and the header-only
    // mode are kept.
    m_databaseBytes.clear();
    m_buffer.clear();
    m_offset = 0;
    m_lastFolder.clear();
    m_imageCount = 0;
    m_state = 0;
    m_pendingLength = -1;
    m_expectedDatabaseSize = 0;
    m_databaseWritten = false;
    m_elementName.clear();
    m_packetDatabaseName.clear();
}

bool DropboxPacketReader::isComplete() const
{
    // Complete only after the count was read, every announced image was saved, no byte is left
    // over and the database was written; bytes after the last image leave it incomplete.
    return m_state == 4 && m_imageCount == 0 && available() == 0 && m_databaseWritten;
}

QString DropboxPacketReader::targetRoot() const
{
    return m_targetFolder.absoluteFilePath() + QLatin1Char('/') + m_targetName;
}

void DropboxPacketReader::abortTransfer()
{
    // Aborting goes through the transfer's callbacks; without them nothing is stopped and
    // aborted() stays false.
    if (m_transfer.abortTransfer)
        m_transfer.abortTransfer();
}

bool DropboxPacketReader::aborted() const
{
    return m_transfer.isAborted && m_transfer.isAborted();
}

void DropboxPacketReader::corrupt()
{
    abortTransfer();
    emit error(QString::fromLatin1(kPacketCorrupt));
}

void DropboxPacketReader::failBelowTarget()
{
    // The whole target folder, with the database file and image folder in it, is deleted so no
    // partial database or stray images remain, then the transfer stops.
    CDataFile::removeDir(m_targetFolder.absoluteFilePath());
    abortTransfer();
}

QVariant DropboxPacketReader::parseStream(bool &ok, bool asString)
{
    ok = false;
    // Returns with ok false while bytes are missing, keeping the length already read in
    // m_pendingLength for the next call.
    if (available() < 4)
        return QVariant();
    if (m_pendingLength == -1)
        m_pendingLength = qint64(packetReadLength(front()));
    // A null image element: written for empty files by earlier senders.
    if (m_pendingLength == 0xFFFFFFFFLL && !asString && m_state == 5) {
        m_offset += 4;
        m_pendingLength = -1;
        ok = true;
        return QVariant(QByteArray(""));
    }
    // A length over the element limit is refused before its bytes are waited for, so a bad prefix
    // cannot make the buffer grow without end.
    if (m_pendingLength > DropboxPacket::kMaxElement) {
        corrupt();
        return QVariant();
    }
    if (available() < m_pendingLength + 4)
        return QVariant();
    QVariant result;
    if (asString) {
        // The four prefix bytes are passed in too, so QDataStream reads the length and the UTF-16
        // text itself.
        QDataStream in(QByteArray::fromRawData(front(), int(m_pendingLength) + 4));
        in.setVersion(QDataStream::Qt_4_8);
        QString text;
        in >> text;
        result = text;
    } else {
        // The bytes stay in the buffer: valid until more data arrives.
        result = QByteArray::fromRawData(front() + 4, int(m_pendingLength));
    }
    // Consumed bytes are only skipped by the offset; getData removes them before the next chunk is
    // appended.
    m_offset += int(m_pendingLength) + 4;
    m_pendingLength = -1;
    ok = true;
    return result;
}

void DropboxPacketReader::getData(const QByteArray &dat)
{
    emit dataArrived();
    // Unparsed data already over the element limit cannot belong to one element, so the packet
    // counts as corrupt.
    if (available() > DropboxPacket::kMaxElement) {
        emit error(QString::fromLatin1(kPacketCorrupt));
        abortTransfer();
    }
    // After an abort every later chunk is dropped.
    if (aborted()) {
        m_buffer.clear();
        m_offset = 0;
        return;
    }
    // What was consumed goes now, before more is appended.
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer += dat;
    bool ok = false;

    // Each stage runs only when its bytes are there and falls through to the next in the same
    // call, so one chunk can carry the whole packet, and a packet can also arrive a few bytes at a
    // time.
    if (m_state == 0 && available() >= 4) {
        // The first four bytes must equal DropboxPacket::kMagic; anything else ends the transfer.
        if (packetReadLength(front()) != DropboxPacket::kMagic) {
            corrupt();
            return;
        }
        m_offset += 4;
        m_pendingLength = -1;
        m_state = 1;
    }
    if (m_state == 1 && available() >= 4) {
        const QVariant name = parseStream(ok, true);
        if (aborted())
            return;
        if (ok) {
            m_packetDatabaseName = name.toString();
            m_state = 2;
        }
    }
    if (m_state == 2 && available() >= 4) {
        const QVariant bytes = parseStream(ok, false);
        if (aborted())
            return;
        if (m_expectedDatabaseSize < 1)
            m_expectedDatabaseSize = m_pendingLength;
        if (ok) {
            const QByteArray view = bytes.toByteArray();
            // The view points into the buffer, so the bytes are copied before the buffer can
            // change.
            m_databaseBytes = QByteArray(view.constData(), view.size());
            // In header-only mode the database bytes stay in m_databaseBytes and nothing is
            // written; the aborted mark is cleared after the stop.
            if (m_headerOnly) {
                // A planned stop, not a failure.
                abortTransfer();
                if (m_transfer.clearAborted)
                    m_transfer.clearAborted();
                return;
            }
            // The database is on disk before any image is read; m_databaseWritten records it for
            // isComplete.
            saveBaseData();
            if (aborted())
                return;
            m_state = 3;
        }
    }
    if (m_state == 3 && available() >= 4) {
        // The count is read as signed, as QDataStream writes a qint32, and a negative count is
        // corruption.
        const qint32 count = qint32(packetReadLength(front()));
        if (count < 0) {
            corrupt();
            return;
        }
        m_imageCount = count;
        m_state = 4;
        m_offset += 4;
        // The image folder is made even when the count is zero.
        createSubdir();
        if (aborted())
            return;
    }
    // State 4 reads an element's name and state 5 its bytes; an element split across chunks
    // resumes in state 5 with its name kept in m_elementName.
    while ((m_state == 4 || m_state == 5) && m_imageCount > 0 && available() >= 4) {
        if (m_state == 4) {
            const QVariant name = parseStream(ok, true);
            if (aborted() || !ok)
                return;
            m_elementName = name.toString();
            m_state = 5;
            // The name is checked before its bytes are waited for, so a bad name ends the transfer
            // at once.
            if (!elementNameIsPlain(m_elementName)) {
                failBelowTarget();
                emit error(QString::fromLatin1(kPacketCorrupt));
                return;
            }
        }
        if (available() < 4)
            return;
        const QVariant bytes = parseStream(ok, false);
        if (aborted() || !ok)
            return;
        m_state = 4;
        --m_imageCount;
        // The bytes are a view into the buffer and are written out before anything else is parsed.
        saveImage(bytes.toByteArray(), m_elementName);
        if (aborted())
            return;
    }
}

bool DropboxPacketReader::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write or a failed close counts as failure; close() flushes, so its error is checked
    // too.
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

void DropboxPacketReader::saveBaseData()
{
    // An empty database element stops the transfer without writing a file.
    if (m_databaseBytes.isEmpty()) {
        abortTransfer();
        return;
    }
    const QString path = targetRoot() + QStringLiteral(".skn");
    // A failure to make the folder shows up as the open below failing.
    QDir().mkpath(m_targetFolder.absoluteFilePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCDebug(lcDropbox) << "cannot write the database file of a packet";
        abortTransfer();
        return;
    }
    const bool written = file.write(m_databaseBytes) == m_databaseBytes.size();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // A short file must never be taken for the database.
        failBelowTarget();
        return;
    }
    // The bytes are freed once on disk, and m_databaseWritten is what isComplete asks.
    m_databaseBytes.clear();
    m_databaseWritten = true;
}

void DropboxPacketReader::createSubdir()
{
    const QString folder = targetRoot();
    // isDir is checked too, so something other than a folder already at the path fails.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        failBelowTarget();
}

void DropboxPacketReader::saveImage(const QByteArray &data, const QString &name)
{
    // Example: "a.jpg\sub\deep" is written to the target root's sub/deep/a.jpg, and "a.jpg"
    // directly into the target root.
    const int backslash = name.indexOf(QLatin1Char('\\'));
    const QString fileName = backslash < 0 ? name : name.left(backslash);
    const QStringList folders = backslash < 0
        ? QStringList()
        : name.mid(backslash + 1).split(QLatin1Char('\\'), Qt::KeepEmptyParts);
    // Names from the packet become paths only as plain names below the
    // target: a packet in a shared folder must not write anywhere else.
    const bool plain = elementNameIsPlain(name);
    const QString folder = folders.isEmpty() ? targetRoot()
                                             : targetRoot() + QLatin1Char('/') + folders.join(QLatin1Char('/'));
    const QString path = folder + QLatin1Char('/') + fileName;
    if (!plain) {
        failBelowTarget();
        emit error(QString::fromLatin1(kPacketCorrupt));
        return;
    }
    // Plain names keep the path below the target; the folder is made once.
    if (folder != m_lastFolder) {
        if (!QDir().mkpath(folder)) {
            failBelowTarget();
            return;
        }
        m_lastFolder = folder;
    }
    // A failed image write removes the whole target, the database included.
    if (!writeFile(path, data))
        failBelowTarget();
}
