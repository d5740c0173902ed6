#pragma once

// Saving a database to bytes and loading it back, for the file tests.

#include "cdatafile.h"

#include <QBuffer>
#include <QDataStream>

namespace DbFileHelpers {

inline QByteArray saveBytes(CDataFile &db, const QString &folder, const QString &path,
                            bool structureOnly = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    db.save(out, folder, path, structureOnly, true);
    return bytes;
}

inline int loadBytes(CDataFile &db, const QByteArray &bytes, const QString &folder,
                     const QString &path, ProgressSink *progress = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    return db.load(in, folder, path, progress);
}

// The bytes with a 32-bit big-endian value written over offset.
inline QByteArray patched(QByteArray bytes, int offset, quint32 value)
{
    for (int k = 0; k < 4; ++k)
        bytes[offset + k] = char((value >> (24 - 8 * k)) & 0xFF);
    return bytes;
}

} // namespace DbFileHelpers
