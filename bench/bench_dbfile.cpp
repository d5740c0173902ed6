// Saves and loads a realistic collection of 100,000 items (texts, numbers,
// dates, categories, tags, a few picture references) through the database
// file and prints items per second and file MB/s. As a reference, the same
// records are written to an SQLite file and read back through Qt's SQLite
// driver in the same run.
//
// Usage: bench_dbfile [item count]

#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QVariant>

namespace {

using C = CDataFile;

struct BenchField
{
    C::EntryTypes type;
    const char *id;
};

const BenchField kFields[] = {
    { C::TypeString, "title" },
    { C::TypeString, "id" },
    { C::TypeCategory, "country" },
    { C::TypeDate, "date" },
    { C::TypeString, "series" },
    { C::TypeNumber, "price" },
    { C::TypeNumber, "value" },
    { C::TypeInteger, "quantity" },
    { C::TypeFixedCategory, "condition" },
    { C::TypeTags, "topics" },
    { C::TypeRating, "rating" },
    { C::TypeText, "notes" },
    { C::TypeImageList, "images" },
};

const QStringList kCountries
    = { QStringLiteral("France"),     QStringLiteral("Deutschland"),   QStringLiteral("España"),
        QStringLiteral("Österreich"), QStringLiteral("Italia"),        QStringLiteral("Polska"),
        QStringLiteral("Sverige"),    QStringLiteral("United Kingdom") };
const QStringList kConditions = { QStringLiteral("Mint"), QStringLiteral("Used"),
                                  QStringLiteral("Hinged"), QStringLiteral("Damaged") };
const QStringList kWords
    = { QStringLiteral("definitive"),  QStringLiteral("airmail"),   QStringLiteral("überdruck"),
        QStringLiteral("perforation"), QStringLiteral("watermark"), QStringLiteral("coil"),
        QStringLiteral("block"),       QStringLiteral("souvenir"),  QStringLiteral("Jönköping"),
        QStringLiteral("1st issue") };

// One generated item, kept so that the SQLite reference holds the same data.
struct Item
{
    QString title, ident, country, series, condition, notes;
    qint32 date = 0, quantity = 0, rating = 0;
    double price = 0, value = 0;
    QList<int> topics;
    QList<idNameImg> images;
};

QString words(QRandomGenerator &random, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << kWords.at(random.bounded(kWords.size()));
    return parts.join(QLatin1Char(' '));
}

QVector<Item> generate(int count)
{
    QRandomGenerator random(535);
    QVector<Item> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        Item item;
        item.title = QStringLiteral("%1 %2").arg(words(random, 3)).arg(i);
        item.ident = QStringLiteral("MI-%1").arg(random.bounded(100000));
        item.country = kCountries.at(random.bounded(kCountries.size()));
        item.series = words(random, 2);
        item.condition = kConditions.at(random.bounded(kConditions.size()));
        if (random.bounded(3) == 0)
            item.notes = words(random, 5 + random.bounded(30));
        item.date = ((1840 + random.bounded(180)) << 16) | ((1 + random.bounded(12)) << 8)
            | (1 + random.bounded(28));
        item.quantity = random.bounded(20);
        item.rating = random.bounded(6);
        item.price = random.bounded(100000) / 100.0;
        item.value = random.bounded(100000) / 100.0;
        for (int t = random.bounded(4); t > 0; --t)
            item.topics << random.bounded(12);
        if (random.bounded(20) == 0) {
            for (int p = 1 + random.bounded(3); p > 0; --p)
                item.images << idNameImg(random.bounded(1, 50000), QStringLiteral("scan"));
        }
        items.append(item);
    }
    return items;
}

void fillDatabase(C &db, const QVector<Item> &items)
{
    db.doc.docName = QStringLiteral("Benchmark collection");
    db.doc.cfuid = QStringLiteral("bench01");
    for (const BenchField &field : kFields) {
        C::sdtype def;
        def.type = field.type;
        def.id = QString::fromLatin1(field.id);
        def.title = def.id;
        def.listed = 1;
        db.doc.docHeader.append(def);
    }
    db.construcDataLine(db.doc.defLine);
    for (const Item &item : items) {
        auto *r = new C::slinedata;
        db.construcDataLine(r);
        r->uid = db.doc.nextId;
        r->setStringValue(0, item.title, C::TypeString, QStringLiteral("title"));
        r->setStringValue(1, item.ident, C::TypeString, QStringLiteral("id"));
        r->setStringValue(2, item.country, C::TypeCategory, QStringLiteral("country"));
        r->setIntValue(3, item.date, C::TypeDate, QStringLiteral("date"));
        r->setStringValue(4, item.series, C::TypeString, QStringLiteral("series"));
        r->setDoubleValue(5, item.price, QStringLiteral("price"));
        r->setDoubleValue(6, item.value, QStringLiteral("value"));
        r->setIntValue(7, item.quantity, C::TypeInteger, QStringLiteral("quantity"));
        r->setStringValue(8, item.condition, C::TypeFixedCategory, QStringLiteral("condition"));
        r->setListIntValue(9, item.topics, QStringLiteral("topics"));
        r->setIntValue(10, item.rating, C::TypeRating, QStringLiteral("rating"));
        r->setStringValue(11, item.notes, C::TypeText, QStringLiteral("notes"));
        r->setListIdNameImg(12, item.images, QStringLiteral("images"));
        db.doc.lines.append(r);
    }
}

QString joinInts(const QList<int> &values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

QString joinImages(const QList<idNameImg> &images)
{
    QStringList parts;
    for (const idNameImg &image : images)
        parts << QString::number(image.id) + QLatin1Char(':') + image.name;
    return parts.join(QLatin1Char(','));
}

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 100000;
    TestSupport::KnHome home;
    QTextStream out(stdout);
    const QString folder = home.filePath(QStringLiteral("Docs")) + QLatin1Char('/');
    const QString path = folder + QStringLiteral("Bench.skn");

    const QVector<Item> items = generate(count);
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    C db(&storage, &settings, false);
    fillDatabase(db, items);

    QElapsedTimer timer;
    timer.start();
    if (!db.saveToFile(path)) {
        out << "save failed\n";
        return 1;
    }
    const double saveTime = seconds(timer);
    const double megabytes = QFileInfo(path).size() / (1024.0 * 1024.0);

    C loaded(&storage, &settings, false);
    timer.restart();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QDataStream in(&file);
    const int result = loaded.load(in, folder, path, nullptr);
    const double loadTime = seconds(timer);
    if (result != 0 || loaded.doc.lines.size() != count) {
        out << "load failed: " << result << "\n";
        return 1;
    }

    // The reference: one table row per item, written in one transaction.
    const QString sqlPath = folder + QStringLiteral("bench.sqlite");
    double sqlWriteTime = 0;
    double sqlReadTime = 0;
    qint64 sqlRows = 0;
    {
        QSqlDatabase sql
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        sql.setDatabaseName(sqlPath);
        if (!sql.open()) {
            out << "sqlite: " << sql.lastError().text() << "\n";
            return 1;
        }
        QSqlQuery query(sql);
        query.exec(QStringLiteral(
            "CREATE TABLE items (uid INTEGER, title TEXT, ident TEXT, country TEXT, date INTEGER, "
            "series TEXT, price REAL, value REAL, quantity INTEGER, condition TEXT, topics TEXT, "
            "rating INTEGER, notes TEXT, images TEXT)"));
        timer.restart();
        sql.transaction();
        query.prepare(QStringLiteral("INSERT INTO items VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        for (int i = 0; i < items.size(); ++i) {
            const Item &item = items.at(i);
            const QVariantList values = { i + 1,
                                          item.title,
                                          item.ident,
                                          item.country,
                                          item.date,
                                          item.series,
                                          item.price,
                                          item.value,
                                          item.quantity,
                                          item.condition,
                                          joinInts(item.topics),
                                          item.rating,
                                          item.notes,
                                          joinImages(item.images) };
            for (int k = 0; k < values.size(); ++k)
                query.bindValue(k, values.at(k));
            query.exec();
        }
        sql.commit();
        sqlWriteTime = seconds(timer);

        timer.restart();
        QSqlQuery select(sql);
        select.setForwardOnly(true);
        select.exec(QStringLiteral("SELECT * FROM items"));
        QVector<Item> read;
        read.reserve(count);
        while (select.next()) {
            Item item;
            item.title = select.value(1).toString();
            item.ident = select.value(2).toString();
            item.country = select.value(3).toString();
            item.date = select.value(4).toInt();
            item.series = select.value(5).toString();
            item.price = select.value(6).toDouble();
            item.value = select.value(7).toDouble();
            item.quantity = select.value(8).toInt();
            item.condition = select.value(9).toString();
            const QString topics = select.value(10).toString();
            for (const QStringRef &t : topics.splitRef(QLatin1Char(','), Qt::SkipEmptyParts))
                item.topics << t.toInt();
            item.rating = select.value(11).toInt();
            item.notes = select.value(12).toString();
            const QString images = select.value(13).toString();
            for (const QStringRef &p : images.splitRef(QLatin1Char(','), Qt::SkipEmptyParts))
                item.images << idNameImg(p.left(p.indexOf(QLatin1Char(':'))).toInt(),
                                         p.mid(p.indexOf(QLatin1Char(':')) + 1).toString());
            read.append(item);
        }
        sqlReadTime = seconds(timer);
        sqlRows = read.size();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    const double sqlMegabytes = QFileInfo(sqlPath).size() / (1024.0 * 1024.0);

    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(3);
    out << "items: " << count << ", database file " << megabytes << " MB\n";
    out << "save (to disk, synced): " << saveTime << " s, " << qRound(count / saveTime)
        << " items/s, " << megabytes / saveTime << " MB/s\n";
    out << "load (records, thumbnails, formulas): " << loadTime << " s, "
        << qRound(count / loadTime) << " items/s, " << megabytes / loadTime << " MB/s\n";
    out << "sqlite reference: file " << sqlMegabytes << " MB, write " << sqlWriteTime << " s, read "
        << sqlRows << " rows in " << sqlReadTime << " s, " << qRound(sqlRows / sqlReadTime)
        << " items/s, " << sqlMegabytes / sqlReadTime << " MB/s\n";
    return 0;
}
