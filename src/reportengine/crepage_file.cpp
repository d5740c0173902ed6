/*
 * Writes and reads a page record: its size, name and counts, its background, then each holder item
 * followed by a one-byte flag and, when the flag is 1, that holder's content item. Loading follows
 * the same order; the name and counts are read only from version 258 and the background only from
 * 259. Each item is appended to the page before it is loaded, so on failure every item read so far
 * stays owned by the page and is freed with it.
 */
#include "crepage.h"

#include "crepageitem.h"
#include "dbstream.h"
#include "reportfileheader.h"

#include <QDataStream>

namespace {
// The least an item record takes in a file: its fixed fields alone.
constexpr qint64 minItemBytes = 64;
} // namespace

void CREPage::save(QDataStream &out) const
{
    // Fixing the stream version keeps the layout of doubles, colours and images the same whatever
    // version the caller's stream had.
    out.setVersion(QDataStream::Qt_4_6);
    out << width << height << name << qint32(recordsPerPage) << qint32(reserved) << bgColor
        << bgMode << bgImage << qint32(items.size());
    for (const CREPageItem *item : items) {
        item->save(out);
        if (item->content) {
            out << qint8(1);
            item->content->save(out);
        } else {
            out << qint8(0);
        }
    }
}

bool CREPage::load(QDataStream &in, int version)
{
    // A page loaded on its own gets a budget of the full document limit.
    DbStream::PixelBudget pixels { ReportLimits::documentPixels, true };
    return load(in, version, pixels);
}

bool CREPage::load(QDataStream &in, int version, DbStream::PixelBudget &pixels)
{
    in.setVersion(QDataStream::Qt_4_6);
    in >> width >> height;
    // A side past the limit is drawn as the limit; one below 1 is left for
    // hasDrawableSize to refuse.
    width = ReportFile::clampLength(width);
    height = ReportFile::clampLength(height);
    if (version >= 258) {
        qint32 records = 0;
        qint32 spare = 0;
        in >> name >> records >> spare;
        recordsPerPage = records;
        reserved = spare;
        if (version >= 259) {
            ReportFile::readColor(in, bgColor, QColor(255, 255, 255, 255));
            in >> bgMode;
            if (!DbStream::ok(in) || !DbStream::readImage(in, bgImage, pixels))
                return false;
        }
    }
    qint32 count = 0;
    in >> count;
    // The count is checked at minItemBytes per item against what the stream can still hold before
    // any item is allocated.
    if (!DbStream::ok(in) || !DbStream::countFits(in, count, minItemBytes))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        auto *item = new CREPageItem(dataFile);
        // Appended before loading, so a failed load still leaves the item for the page's
        // destructor.
        items.append(item);
        if (!item->load(in, version, pixels))
            return false;
        qint8 presence = 0;
        in >> presence;
        if (!DbStream::ok(in))
            return false;
        // Any flag other than 1 means the holder has no content record.
        if (presence != 1)
            continue;
        auto *content = new CREPageItem(dataFile);
        item->content = content;
        // The back pointer is set before loading, so it exists even when the content's load fails.
        content->holder = item;
        if (!content->load(in, version, pixels))
            return false;
    }
    return true;
}
