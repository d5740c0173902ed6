#pragma once

// Shared parts of the report benchmarks: timing, a realistic collection of
// every field type with noisy photographs in its image store, and report
// pages holding items of every kind.

#include "cappsettings.h"
#include "cdatafile.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "noisyphotograph.h"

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
    const int at = args.indexOf(QStringLiteral("--runs"));
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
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

inline double median(const QVector<double> &values)
{
    return percentile(values, 0.5);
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

// The field identifiers of the realistic collection, one field of each type.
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
    { C::TypeLocation, "location" },
    { C::TypeTime, "time" },
};

// A database of `count` items with `pictures` noisy photographs (1024 x 768)
// in its image store; every third item has a 4,000-character note.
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
        storage = std::make_unique<CStorage>(nullptr, storeSettings);
        db = std::make_unique<CDataFile>(storage.get(), settings.get(), false);
        for (const Field &f : kFields) {
            C::sdtype def;
            def.type = f.type;
            def.id = QString::fromLatin1(f.id);
            def.title = def.id.toUpper();
            if (f.type == C::TypeFixedCategory || f.type == C::TypeTags)
                def.values = { QStringLiteral("Mint"), QStringLiteral("Used") };
            db->doc.docHeader.append(def);
        }
        db->doc.docName = QStringLiteral("Benchmark collection");
        db->doc.dateFormat = QStringLiteral("dd.MM.yyyy");
        db->doc.titleField = 0;
        writePictures(pictures);
        db->construcDataLine(db->doc.defLine);
        QRandomGenerator random(2026);
        const QString longNote
            = QString(4000, QLatin1Char('w'))
                  .replace(QRegularExpression(QStringLiteral("w{9}")), QStringLiteral("word word"));
        for (int i = 0; i < count; ++i) {
            auto *r = new C::slinedata;
            db->construcDataLine(r);
            r->setStringValue(0, QStringLiteral("Stamp %1 of the airmail series").arg(i),
                              C::TypeString, QStringLiteral("title"));
            r->setStringValue(1, QStringLiteral("40063813%1").arg(10000 + i % 90000), C::TypeString,
                              QStringLiteral("id"));
            r->setStringValue(2, QStringLiteral("Sverige"), C::TypeCategory,
                              QStringLiteral("country"));
            r->setIntValue(3, (1900 + i % 120) << 16 | 3 << 8 | 14, C::TypeDate,
                           QStringLiteral("date"));
            r->setDoubleValue(4, random.bounded(100000) / 100.0, QStringLiteral("price"));
            r->setIntValue(5, i % 20, C::TypeInteger, QStringLiteral("quantity"));
            r->setStringValue(6, QStringLiteral("Mint"), C::TypeFixedCategory,
                              QStringLiteral("condition"));
            r->setListIntValue(7, { 0, 1 }, QStringLiteral("topics"));
            r->setIntValue(8, i % 6, C::TypeRating, QStringLiteral("rating"));
            r->setStringValue(9, i % 3 == 0 ? longNote : QStringLiteral("A short note"),
                              C::TypeText, QStringLiteral("notes"));
            const int a = 1 + random.bounded(pictures);
            const int b = 1 + random.bounded(pictures);
            r->setListIdNameImg(
                10, { idNameImg(a, QStringLiteral("front")), idNameImg(b, QStringLiteral("back")) },
                QStringLiteral("images"));
            r->setSdtIcon(11, C::SDTIcon(a, 1700000000000LL + i, {}, QStringLiteral("icon")),
                          QStringLiteral("icon"));
            r->setListStringValue(12, { QStringLiteral("Anna Berg") }, QStringLiteral("authors"));
            r->setSdtLocation(13, 59.3, 18.1, QStringLiteral("location"));
            r->setIntValue(14, 10 << 16 | 20 << 8, C::TypeTime, QStringLiteral("time"));
            db->doc.lines.append(r);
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

} // namespace ReportBench
