#pragma once

// Shared parts of the report benchmarks: timing, a realistic collection of
// every field type with noisy photographs in its image store, and report
// pages holding items of every kind.

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "noisyphotograph.h"
#include "realisticcollection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>
#include <functional>
#include <memory>

namespace ReportBench {

using C = CDataFile;

// The number after "--runs" on the command line, or fallback.
inline int runsOption(const QStringList &args, int fallback)
{
    return benchOption(args, QStringLiteral("--runs"), fallback);
}

// The comma-separated numbers after "--sizes" on the command line, or fallback.
inline QVector<int> sizesOption(const QStringList &args, const QVector<int> &fallback)
{
    const int at = args.indexOf(QStringLiteral("--sizes"));
    if (at <= 0 || at + 1 >= args.size())
        return fallback;
    QVector<int> sizes;
    for (const QString &size : args.at(at + 1).split(QLatin1Char(',')))
        sizes << size.toInt();
    return sizes;
}

inline double ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

inline double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int i = qBound(0, int(p * (values.size() - 1) + 0.5), values.size() - 1);
    return values.at(i);
}

// Milliseconds of runs runs of a job and of its reference, taken in turns so
// that a change of the machine's load touches both alike.
struct Paired
{
    QVector<double> job;
    QVector<double> reference;
};

// settle, when given, runs untimed before each of them (for example to
// write back the files the other one left in the page cache, so that
// neither pays for the other's disk writes).
inline Paired pairedTimes(int runs, const std::function<void()> &job,
                          const std::function<void()> &reference,
                          const std::function<void()> &settle = {})
{
    Paired result;
    for (int r = 0; r < runs; ++r) {
        if (settle)
            settle();
        QElapsedTimer timer;
        timer.start();
        job();
        result.job << ms(timer);
        if (settle)
            settle();
        timer.restart();
        reference();
        result.reference << ms(timer);
    }
    return result;
}

// Milliseconds of each of runs runs of job.
inline QVector<double> times(int runs, const std::function<void()> &job)
{
    QVector<double> result;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        job();
        result << ms(timer);
    }
    return result;
}

// Fields of the benchmarks' realistic collection, one of each type.
struct Field
{
    C::EntryTypes type;
    const char *id;
};
const Field kFields[] = {
    { C::TypeString, "title" },
    { C::TypeString, "id" },
    { C::TypeCategory, "country" },
    { C::TypeDate, "date" },
    { C::TypeNumber, "price" },
    { C::TypeInteger, "quantity" },
    { C::TypeFixedCategory, "condition" },
    { C::TypeTags, "topics" },
    { C::TypeRating, "rating" },
    { C::TypeText, "notes" },
    { C::TypeImageList, "images" },
    { C::TypeIcon, "icon" },
    { C::TypeAuthors, "authors" },
    { C::TypeFormula, "total" },
    { C::TypeLocation, "location" },
    { C::TypeTime, "time" },
};

// The benchmarks' realistic collection of `count` items (every field type,
// a Formula, an Icon, 1.5 picture references per item) with `pictures`
// noisy photographs (1024 x 768) in its image store; every third item's note
// is a 4,000-character text.
struct Collection
{
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> db;

    void build(const QString &folder, int count, int pictures)
    {
        settings = std::make_unique<CAppSettings>();
        CStorageSettings storeSettings;
        storeSettings.setDocFolder(folder);
        // The thumbnails beside the collection, as an open places them;
        // without a folder they would land in the working directory.
        storeSettings.setCacheFolder(QDir(folder).filePath(QStringLiteral("cache/")));
        storage = std::make_unique<CStorage>(nullptr, storeSettings);
        db = std::make_unique<CDataFile>(storage.get(), settings.get(), false);
        RealisticCollection::fillDatabase(*db, RealisticCollection::generate(count, pictures),
                                          true);
        db->doc.dateFormat = QStringLiteral("dd.MM.yyyy");
        db->doc.titleField = 0;
        writePictures(pictures);
        const int notes = db->indexByFieldID(QStringLiteral("notes"));
        const QString longNote
            = QString(4000, QLatin1Char('w'))
                  .replace(QRegularExpression(QStringLiteral("w{9}")), QStringLiteral("word word"));
        for (int i = 0; i < count; i += 3)
            db->doc.lines.at(i)->setStringValue(notes, longNote, C::TypeText,
                                                QStringLiteral("notes"));
    }

    // A warm thumbnail cache: the thumbnails of the first count items made
    // and read once.
    void warmThumbnails(int count)
    {
        const int images = db->indexByFieldID(QStringLiteral("images"));
        for (int position = 0; position < count; ++position) {
            storage->loadThumbIcon(
                position, {}, 0,
                db->doc.lines.at(position)->getListIdNameImg(images, QStringLiteral("images")),
                false, false, 0);
            storage->getThumbImage(position);
        }
    }

    void writePictures(int count)
    {
        QDir().mkpath(storage->getNamebyID(1, true));
        QVector<int> ids;
        for (int id = 1; id <= count; ++id)
            if (!QFileInfo::exists(storage->getNamebyID(id)))
                ids << id;
        CStorage *store = storage.get();
        QtConcurrent::blockingMap(ids, [store](int id) {
            TestSupport::noisyPhotograph(id, 1024, 768).save(store->getNamebyID(id), "JPG", 88);
        });
    }
};

inline CREPageItem *addItem(CREPage *page, int type, const QString &fieldId, const QRectF &r)
{
    auto *h = new CREPageItem(page->dataFile);
    h->type = CREPageItem::TypeHolder;
    QPainterPath path;
    path.addRect(0, 0, r.width(), r.height());
    h->shape = path;
    h->setBoundSize(r.size());
    h->transform = QTransform::fromTranslate(r.x(), r.y());
    h->fixedContent = true;
    auto *c = new CREPageItem(page->dataFile);
    c->type = type;
    c->fieldId = fieldId;
    c->setBoundSize(r.size());
    c->holder = h;
    h->content = c;
    page->items.append(h);
    return c;
}

// A preview layout showing the collection's fields, titles and values in
// black Arial 10, on the named template.
inline CDataFile::layoutType benchLayout(const QString &templateName)
{
    CDataFile::layoutType layout;
    layout.name = QStringLiteral("Main");
    layout.templateName = templateName;
    for (const char *id : { "title", "id", "country", "date", "price", "quantity", "condition",
                            "topics", "rating", "notes", "images", "authors", "total",
                            "location", "time" }) {
        CDataFile::layoutField field;
        field.fieldId = QString::fromLatin1(id);
        field.titleColor = QColor(Qt::black);
        field.valueColor = QColor(Qt::black);
        field.titleFont = QFont(QStringLiteral("Arial"), 10);
        field.valueFont = field.titleFont;
        field.titleVisible = true;
        field.valueVisible = true;
        field.separator = QStringLiteral("none");
        field.align = QStringLiteral("left");
        field.alignNameImage = QStringLiteral("hide");
        layout.fields.append(field);
    }
    return layout;
}

} // namespace ReportBench
