#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVector>

// The decoded thumbnails of the records, by record position, in the order of
// each record's pictures. Bounded: before the thumbnails of a further
// position are decoded, whole positions are dropped until at most
// MaxImages images remain. Used on the GUI thread only.
//
// Images are held by value (QImage is implicitly shared), so copies of the
// table share the pixel data and nothing needs freeing by hand.
class CCashThumbImages
{
public:
    static constexpr int MaxImages = 64;

    CCashThumbImages() = default;
    explicit CCashThumbImages(const QHash<int, QList<QImage>> &table);

    // The thumbnails of the position; when none are held, decodes the files
    // (a missing or empty file gives a null image in its place). No paths:
    // an empty list, and nothing is cached.
    QList<QImage> getImage(int position, const QList<QString> &paths);
    // Decodes each path (first image of the file) and appends it under the
    // position.
    void addImage(int position, const QList<QString> &paths);
    // Drops all images of one position (the first in the table's iteration
    // order, not necessarily the oldest).
    void delImage();
    // Drops the images of the position; with shift, every greater position
    // moves down by one, keeping its images.
    void delImageId(int position, bool shift);
    // Drops the images of every listed position (ascending, no repeats) and
    // moves each other position down by the number of listed ones below it,
    // in one pass: the same table as delImageId(p, true) for each, from the
    // last to the first.
    void delImageIds(const QVector<int> &positions);
    void delAllImage();

    // Total number of images held, over all positions.
    int imageCount() const;
    bool contains(int position) const { return images.contains(position); }
    QHash<int, QList<QImage>> table() const { return images; }

private:
    QHash<int, QList<QImage>> images;
};
