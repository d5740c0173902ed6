#pragma once

#include <QSize>
#include <QString>

// The image settings of the open database, copied into the image store.
// A plain value type: the store keeps its own copy.
class CStorageSettings
{
public:
    // One stored-picture format: a format name as understood by Qt's image
    // writers and a JPEG quality (-1 for the writer's default).
    struct ImageFormat
    {
        char name[32];
        int quality;
    };

    CStorageSettings();

    // The database's image folder, ending in "/".
    QString getDocFolder() const { return docFolder; }
    void setDocFolder(const QString &folder) { docFolder = folder; }
    // The database's thumbnail cache folder, ending in "/". The string takes
    // part in every thumbnail file name.
    QString getCacheFolder() const { return cacheFolder; }
    void setCacheFolder(const QString &folder) { cacheFolder = folder; }

    // Entry 0 of imageFormats as a format name for the image writers.
    QByteArray storedFormat() const;

    QString docFolder;
    QString cacheFolder;
    // Largest stored picture; (-1, -1) stands for 4096 x 4096 and is replaced
    // by it at the first import.
    QSize maxImageSize;
    // Number of full-image cache cells the store creates.
    int cellCount;
    // Carried with the settings; the store does not read them.
    QSize reservedSize1;
    QSize reservedSize2;
    QString tempFolder;
    QSize reservedSize3;
    ImageFormat imageFormats[4];
    // How many of a record's pictures have their thumbnail names registered.
    int previewImages;
    // Thumbnail quality 1 to 3 (side 256, 384 or 512 pixels).
    int previewQuality;
    int titleField;
};
