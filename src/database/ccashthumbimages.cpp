#include "ccashthumbimages.h"

#include "imagehelpers.h"

#include <algorithm>

CCashThumbImages::CCashThumbImages(const QHash<int, QList<QImage>> &table)
    : images(table)
{
}

QList<QImage> CCashThumbImages::getImage(int position, const QList<QString> &paths)
{
    const auto found = images.constFind(position);
    if (found != images.constEnd())
        return found.value();
    // Trim before decoding, never after, so that the position just asked for
    // is never dropped before its caller has seen it.
    while (imageCount() > MaxImages)
        delImage();
    addImage(position, paths);
    return images.value(position);
}

void CCashThumbImages::addImage(int position, const QList<QString> &paths)
{
    if (paths.isEmpty())
        return;
    QList<QImage> &list = images[position];
    for (const QString &path : paths) {
        // Bounded: a cache file is read on the GUI thread, so it must be a
        // regular file of a sane size.
        list.append(readImageFile(path));
    }
}

void CCashThumbImages::delImage()
{
    if (!images.isEmpty())
        images.erase(images.begin());
}

void CCashThumbImages::delImageId(int position, bool shift)
{
    images.remove(position);
    if (!shift)
        return;
    QHash<int, QList<QImage>> moved;
    moved.reserve(images.size());
    for (auto it = images.constBegin(); it != images.constEnd(); ++it)
        moved.insert(it.key() > position ? it.key() - 1 : it.key(), it.value());
    images = moved;
}

void CCashThumbImages::delImageIds(const QVector<int> &positions)
{
    if (positions.isEmpty())
        return;
    QHash<int, QList<QImage>> moved;
    moved.reserve(images.size());
    for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
        const auto below = std::lower_bound(positions.cbegin(), positions.cend(), it.key());
        if (below != positions.cend() && *below == it.key())
            continue;
        moved.insert(it.key() - int(below - positions.cbegin()), it.value());
    }
    images = moved;
}

void CCashThumbImages::delAllImage()
{
    images.clear();
}

int CCashThumbImages::imageCount() const
{
    int count = 0;
    for (const QList<QImage> &list : images)
        count += list.size();
    return count;
}
