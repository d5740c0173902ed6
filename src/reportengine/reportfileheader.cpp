#include "reportfileheader.h"

#include "dbstream.h"

#include <QDataStream>

#include <cstring>

namespace ReportFile {

bool readMagicAndVersion(QDataStream &in, int &version)
{
    in.setVersion(QDataStream::Qt_4_6);
    quint32 length = 0;
    in >> length;
    char bytes[magicBytes + 1] = {};
    if (in.readRawData(bytes, magicBytes) != magicBytes) {
        DbStream::fail(in);
        return false;
    }
    if (!DbStream::ok(in) || std::strcmp(bytes, magic) != 0)
        return false;
    qint32 stored = 0;
    in >> stored;
    version = stored;
    return DbStream::ok(in);
}

bool readHeader(QDataStream &in, Header &header)
{
    header = Header();
    int version = 0;
    if (!readMagicAndVersion(in, version) || version > currentVersion)
        return false;
    qint32 reserved = 0;
    in >> header.name >> reserved;
    if (!DbStream::ok(in) || !DbStream::readImage(in, header.preview))
        return false;
    header.version = version;
    return true;
}

QImage shownPreview(const Header &header, const QString &imageFolder)
{
    if (!header.preview.isNull())
        return header.preview;
    return QImage(imageFolder + QLatin1String("noimage.png"));
}

} // namespace ReportFile
