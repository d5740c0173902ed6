#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Readers for the Qt container and image forms used by the database file that
// never trust the file: each count is checked against the bytes that remain
// before anything is allocated, and any failure leaves the stream's status
// set (ReadPastEnd or ReadCorruptData) and the output empty. Qt's own
// operators reserve the stored count up front, which a damaged file turns
// into an allocation of gigabytes.
namespace DbStream {

// What bytesLeft assumes for a sequential device (1 GiB).
constexpr qint64 sequentialBound = qint64(1) << 30;

// Bytes left to read on a random-access device; sequentialBound for
// sequential devices, where nothing can be known in advance.
qint64 bytesLeft(const QDataStream &in);

// Marks the stream as damaged (unless it already failed) and returns false.
bool fail(QDataStream &in);

// True when the stream has not failed.
inline bool ok(const QDataStream &in)
{
    return in.status() == QDataStream::Ok;
}

// Checks a stored count of entries that take at least minEntryBytes each
// (at least 1 is assumed). A negative count is left for the caller to treat
// as empty; a count that cannot fit in what is left fails the stream.
bool countFits(QDataStream &in, qint64 count, qint64 minEntryBytes);

// Reads a quint32 count followed by that many entries.
bool readStringList(QDataStream &in, QStringList &list);
bool readStringVector(QDataStream &in, QVector<QString> &vector);
bool readByteArrayList(QDataStream &in, QList<QByteArray> &list);
// A map stored as a count and key/value pairs.
bool readStringMap(QDataStream &in, QMap<QString, QString> &map);

// Largest picture the reader decodes from a file: pictures in the database
// file are small (icons), and a larger header only asks for a huge buffer.
constexpr int maxImageSide = 16384;
constexpr qint64 maxImagePixels = 32 * 1024 * 1024;

// A QImage in its stream form (a non-zero marker followed by PNG data). The
// PNG header is checked against the limits above before decoding.
bool readImage(QDataStream &in, QImage &image);

// A QIcon in its stream form. Only icons of pixmaps are accepted; an entry
// without a picture is dropped rather than letting a file name stored in the
// file make the icon read a local file. Without a GUI application no icon
// can be built: the data is checked and skipped and the icon stays null.
bool readIcon(QDataStream &in, QIcon &icon);

} // namespace DbStream
