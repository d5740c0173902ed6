/*
 * Fills the default image settings and reads back the stored format name; names live in fixed
 * 32-byte buffers that are zero-padded on write and read only up to their length.
 */
#include "cstoragesettings.h"

#include <cstring>

namespace {

void setFormat(CStorageSettings::ImageFormat &format, const char *name, int quality)
{
    std::memset(format.name, 0, sizeof(format.name));
    // The memset zeroes the whole buffer and strncpy copies at most 31 characters, so the last
    // byte stays zero and the name stays terminated.
    std::strncpy(format.name, name, sizeof(format.name) - 1);
    format.quality = quality;
}

} // namespace

CStorageSettings::CStorageSettings()
    : maxImageSize(-1, -1)
    , cellCount(0)
    , reservedSize1(2048, 2048)
    , reservedSize2(2048, 2048)
    , reservedSize3(8192, 8192)
    , previewImages(1)
    , previewQuality(1)
    , titleField(0)
{
    setFormat(imageFormats[0], "JPG", 100);
    setFormat(imageFormats[1], "TIFF", -1);
    setFormat(imageFormats[2], "BMP", -1);
    setFormat(imageFormats[3], "BMP", -1);
}

QByteArray CStorageSettings::storedFormat() const
{
    // The name may come from a settings copy that lost its terminator.
    return QByteArray(imageFormats[0].name,
                      int(qstrnlen(imageFormats[0].name, sizeof(imageFormats[0].name))));
}
