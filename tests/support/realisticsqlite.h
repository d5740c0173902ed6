/*
 * Writes a vector of Item into a fresh SQLite table and reads it back into items, binding and
 * fetching every text as UTF-16. List fields travel as joined strings: topics as comma-separated
 * numbers, images as comma-separated "id:name" pairs, and authors separated by ';'. The reader
 * splits them again. sqliteWrite and sqliteReadItems rely on the column order of kCreate, so a
 * change to the table must be matched in both the bind numbers and the column indexes.
 */
#pragma once

// The realistic collection in an SQLite table, written and read through
// SQLite's C API: the reference the benchmarks hold the database file and
// the record views against.

#include "realisticcollection.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

#include <sqlite3.h>

namespace RealisticCollection {

// Numbers joined by commas: {3, 7, 12} gives "3,7,12", and an empty list gives an empty text,
// which the reader turns back into an empty list.
inline QString joinInts(const QList<int> &values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

// Each image becomes "id:name" and pairs are joined by commas: (5, "front") and (6, "back") give
// "5:front,6:back".
inline QString joinImages(const QList<idNameImg> &images)
{
    QStringList parts;
    for (const idNameImg &image : images)
        parts << QString::number(image.id) + QLatin1Char(':') + image.name;
    return parts.join(QLatin1Char(','));
}

// Column order is the contract between the writer's bind numbers (1 to 22) and the reader's
// zero-based column indexes (0 to 21) under SELECT *.
inline const char kCreate[]
    = "CREATE TABLE items (uid INTEGER, title TEXT, ident TEXT, country TEXT, date INTEGER, "
      "series TEXT, price REAL, value REAL, quantity INTEGER, condition TEXT, topics TEXT, "
      "rating INTEGER, notes TEXT, images TEXT, icon INTEGER, iconuid INTEGER, twelve INTEGER, "
      "authors TEXT, formula TEXT, latitude REAL, longitude REAL, time INTEGER)";

inline void sqliteWrite(const QString &path, const QVector<Item> &items)
{
    // Removing any earlier file first means the CREATE TABLE always runs against an empty
    // database.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        qFatal("sqlite: cannot open %s", qPrintable(path));
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    // All inserts run in one transaction, committed once after the loop, instead of SQLite
    // committing each row on its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because several arguments are
    // temporaries (the joined lists) that die when the call returns. The length is in bytes, two
    // per UTF-16 unit.
    const auto text = [insert](int column, const QString &value) {
        sqlite3_bind_text16(insert, column, value.utf16(), value.size() * 2, SQLITE_TRANSIENT);
    };
    const QString formula = QString::fromLatin1(kFormula);
    for (int i = 0; i < items.size(); ++i) {
        const Item &item = items.at(i);
        // uid is the row's position plus one, so the first item gets 1.
        sqlite3_bind_int64(insert, 1, i + 1);
        text(2, item.title);
        text(3, item.ident);
        text(4, item.country);
        sqlite3_bind_int(insert, 5, item.date);
        text(6, item.series);
        sqlite3_bind_double(insert, 7, item.price);
        sqlite3_bind_double(insert, 8, item.value);
        sqlite3_bind_int(insert, 9, item.quantity);
        text(10, item.condition);
        text(11, joinInts(item.topics));
        sqlite3_bind_int(insert, 12, item.rating);
        text(13, item.notes);
        text(14, joinImages(item.images));
        sqlite3_bind_int(insert, 15, item.iconId);
        sqlite3_bind_int64(insert, 16, item.iconUid);
        sqlite3_bind_int(insert, 17, item.twelve);
        text(18, QStringList(item.authors).join(QLatin1Char(';')));
        // Every row stores the same formula text, built once before the loop.
        text(19, formula);
        sqlite3_bind_double(insert, 20, item.latitude);
        sqlite3_bind_double(insert, 21, item.longitude);
        sqlite3_bind_int(insert, 22, item.time);
        sqlite3_step(insert);
        // Resetting lets the one prepared statement run again for the next row. Every parameter is
        // bound anew each time, so no value carries over from the previous row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The byte count is asked after the text, as SQLite's API requires for it to match the UTF-16
// form. Halving it gives the number of UTF-16 units: 10 bytes make a 5-character QString.
inline QString column16(sqlite3_stmt *statement, int column)
{
    const void *text = sqlite3_column_text16(statement, column);
    const int bytes = sqlite3_column_bytes16(statement, column);
    return QString(reinterpret_cast<const QChar *>(text), bytes / 2);
}

// Reads every row into items the way a program would hold them.
inline QVector<Item> sqliteReadItems(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK)
        qFatal("sqlite: cannot open %s", qPrintable(path));
    sqlite3_stmt *select = nullptr;
    // SELECT * returns columns in kCreate's order, so the indexes below are that order counted
    // from 0.
    sqlite3_prepare_v2(db, "SELECT * FROM items", -1, &select, nullptr);
    QVector<Item> read;
    while (sqlite3_step(select) == SQLITE_ROW) {
        Item item;
        // Column 0 (uid) is skipped; the item's fields start at column 1.
        item.title = column16(select, 1);
        item.ident = column16(select, 2);
        item.country = column16(select, 3);
        item.date = sqlite3_column_int(select, 4);
        item.series = column16(select, 5);
        item.price = sqlite3_column_double(select, 6);
        item.value = sqlite3_column_double(select, 7);
        item.quantity = sqlite3_column_int(select, 8);
        item.condition = column16(select, 9);
        const QString topics = column16(select, 10);
        // SkipEmptyParts turns the empty text of an item without topics back into an empty list
        // rather than a single 0.
        for (const QStringRef &t : topics.splitRef(QLatin1Char(','), Qt::SkipEmptyParts))
            item.topics << t.toInt();
        item.rating = sqlite3_column_int(select, 11);
        item.notes = column16(select, 12);
        const QString images = column16(select, 13);
        for (const QStringRef &p : images.splitRef(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Each pair is cut at its first colon: "5:front" gives id 5 and name "front".
            const int colon = p.indexOf(QLatin1Char(':'));
            item.images << idNameImg(p.left(colon).toInt(), p.mid(colon + 1).toString());
        }
        item.iconId = sqlite3_column_int(select, 14);
        item.iconUid = sqlite3_column_int64(select, 15);
        item.twelve = sqlite3_column_int(select, 16);
        const QString authors = column16(select, 17);
        for (const QStringRef &a : authors.splitRef(QLatin1Char(';'), Qt::SkipEmptyParts))
            item.authors << a.toString();
        // The formula column is fetched and converted but not stored in the item.
        column16(select, 18);
        item.latitude = sqlite3_column_double(select, 19);
        item.longitude = sqlite3_column_double(select, 20);
        item.time = sqlite3_column_int(select, 21);
        read.append(item);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return read;
}

} // namespace RealisticCollection
