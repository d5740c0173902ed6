#pragma once

// Database files for the database manager and backup manager tests.

#include "cappsettings.h"
#include "cdatafile.h"
#include "diskdatabase.h"
#include "testsupport.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace DbManagerFixtures {

// A readable database named title with one item.
inline bool writeDb(const QString &path, const QString &cfuid, const QString &title)
{
    return DiskDatabase::writeDatabase(path, cfuid, title);
}

// A database whose header says it is locked but stores no password.
inline bool writeLockWithoutWord(const QString &path)
{
    CDataFile db(nullptr, nullptr, false);
    db.doc.cfuid = QStringLiteral("id-lock");
    db.doc.docName = QStringLiteral("Lock");
    db.doc.accessMode = 1;
    db.doc.password.clear();
    DiskDatabase::addHeader(db);
    DiskDatabase::addItem(db, QStringLiteral("one"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return db.saveToFile(path, false, true);
}

// A readable database whose preview image is a plain square of the colour.
inline bool writeDbWithIcon(const QString &path, const QString &title, const QColor &color)
{
    CDataFile db(nullptr, nullptr, false);
    db.doc.cfuid = QStringLiteral("id-") + title;
    db.doc.docName = title;
    QImage icon(64, 64, QImage::Format_RGB32);
    icon.fill(color);
    db.doc.icon = icon;
    DiskDatabase::addHeader(db);
    DiskDatabase::addItem(db, QStringLiteral("one"));
    DiskDatabase::addItem(db, QStringLiteral("two"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return db.saveToFile(path, false, true);
}

// A file that opens like a database but carries another magic.
inline bool writeWrongMagic(const QString &path)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << "SomeOtherProgramFile->abcd";
    out << qint32(500) << QStringLiteral("Foreign");
    return TestSupport::writeFile(path, bytes);
}

// A database of format version 536, one newer than any this program reads.
inline bool writeVersion536(const QString &path)
{
    if (!writeDb(path, QStringLiteral("id-new"), QStringLiteral("Newer")))
        return false;
    QByteArray bytes = TestSupport::readFile(path);
    // Length (4 bytes) and magic with its zero byte (27 bytes) come first.
    const int offset = 4 + 27;
    QByteArray version;
    QDataStream out(&version, QIODevice::WriteOnly);
    out << qint32(536);
    bytes.replace(offset, 4, version);
    return TestSupport::writeFile(path, bytes);
}

// A database locked with a password.
inline bool writeProtectedDb(const QString &path, const QString &password, CAppSettings *settings)
{
    CDataFile db(nullptr, settings, false);
    db.doc.cfuid = QStringLiteral("id-locked");
    db.doc.docName = QStringLiteral("Locked");
    DiskDatabase::addHeader(db);
    DiskDatabase::addItem(db, QStringLiteral("secret item"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    db.setCFilePath(QFileInfo(path).absolutePath());
    db.setCFileName(QFileInfo(path).fileName());
    if (!db.setPassword(password))
        return false;
    return db.saveToFile(path, false, true);
}

} // namespace DbManagerFixtures
