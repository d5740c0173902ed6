#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// A picture reference held by an Image List value: the image id in the
// database's image store and the picture's display name. An id below 0
// reports a failed import.
struct idNameImg
{
    qint32 id = 0;
    QString name;

    idNameImg() = default;
    idNameImg(qint32 imageId, const QString &displayName)
        : id(imageId)
        , name(displayName)
    {
    }

    bool operator==(const idNameImg &other) const { return id == other.id && name == other.name; }
    bool operator!=(const idNameImg &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(idNameImg)
