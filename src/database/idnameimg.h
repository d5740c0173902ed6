#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstddef>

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

    // The lists of an Image List hold their entries one by one. While the
    // file reader reads a database they are placed in its arena (see
    // CDataFileValueArena), else on the heap; delete frees either.
    static void *operator new(std::size_t size);
    static void operator delete(void *entry);
    // Placement as usual (containers that hold entries in place).
    static void *operator new(std::size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept {}

    bool operator==(const idNameImg &other) const { return id == other.id && name == other.name; }
    bool operator!=(const idNameImg &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(idNameImg)
