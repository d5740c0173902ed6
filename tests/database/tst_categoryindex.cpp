// The Category pick lists of the database: value list and items' values,
// kept in step as items enter, leave and change, and as the template
// changes.

#include "cdatafile.h"
#include "dbfixtures.h"

#include <QtTest>

namespace {

using C = CDataFile;

} // namespace

class TestCategoryIndex : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CDataFile> db;

    C::slinedata *add(const QString &first, const QString &second = QString())
    {
        auto *r = new C::slinedata;
        db->construcDataLine(r);
        r->setStringValue(0, first, C::TypeCategory, QStringLiteral("c1"));
        r->setStringValue(2, second, C::TypeCategory, QStringLiteral("c2"));
        if (!db->doc.lines.append(r))
            qFatal("the fixture's item list refused a record");
        return r;
    }

private slots:
    void init()
    {
        db = std::make_unique<CDataFile>(nullptr, nullptr, false);
        db->doc.docHeader.append(DbFixtures::definition(C::TypeCategory, QStringLiteral("c1")));
        db->doc.docHeader.append(DbFixtures::definition(C::TypeString, QStringLiteral("s")));
        db->doc.docHeader.append(DbFixtures::definition(C::TypeCategory, QStringLiteral("c2")));
        db->doc.docHeader[0].values = { QStringLiteral("a"), QStringLiteral("") };
    }
    void cleanup() { db.reset(); }

    void listRule()
    {
        add(QStringLiteral("b"));
        add(QStringLiteral("B"));
        add(QStringLiteral("a"));
        add(QString(127, QLatin1Char('y')));
        add(QString(128, QLatin1Char('x')));
        add(QString());
        QCOMPARE(db->categoryValues(0),
                 QStringList({ "", "B", "a", "b", QString(127, QLatin1Char('y')) }));
        QCOMPARE(db->categoryValues(1), QStringList());
        QCOMPARE(db->categoryValues(2), QStringList());
        QCOMPARE(db->categoryValues(99), QStringList());
    }

    // Adding, changing and removing items moves the list and its version;
    // a value still held by another item stays.
    void keptInStep()
    {
        C::slinedata *first = add(QStringLiteral("x"), QStringLiteral("p"));
        C::slinedata *second = add(QStringLiteral("x"));
        const quint64 v0 = db->categoryValuesVersion(0);
        QCOMPARE(db->categoryValues(0), QStringList({ "", "a", "x" }));
        QCOMPARE(db->categoryValues(2), QStringList({ "p" }));

        C::slinedata *third = add(QStringLiteral("x"));
        QCOMPARE(db->categoryValuesVersion(0), v0); // nothing new
        first->setStringValue(0, QStringLiteral("z"), C::TypeCategory, QStringLiteral("c1"));
        db->categoryIndexUpdate(first);
        QVERIFY(db->categoryValuesVersion(0) != v0);
        QCOMPARE(db->categoryValues(0), QStringList({ "", "a", "x", "z" }));

        delete db->doc.lines.takeAt(db->doc.lines.indexOf(second));
        QCOMPARE(db->categoryValues(0), QStringList({ "", "a", "x", "z" }));
        QVERIFY(db->doc.lines.removeOne(third));
        delete third;
        QCOMPARE(db->categoryValues(0), QStringList({ "", "a", "z" }));

        // A record not in the list is not counted.
        C::slinedata loose;
        db->construcDataLine(&loose);
        loose.setStringValue(0, QStringLiteral("q"), C::TypeCategory, QStringLiteral("c1"));
        db->categoryIndexUpdate(&loose);
        QCOMPARE(db->categoryValues(0), QStringList({ "", "a", "z" }));
        C::freeDataLine(&loose);

        // A changed value list changes the version and the list.
        const quint64 v1 = db->categoryValuesVersion(0);
        db->doc.docHeader[0].values = { QStringLiteral("m") };
        QVERIFY(db->categoryValuesVersion(0) != v1);
        QCOMPARE(db->categoryValues(0), QStringList({ "m", "z" }));
    }

    // Records taken out together leave the lists as taken out one by one.
    void removedTogether()
    {
        C::slinedata *first = add(QStringLiteral("x"), QStringLiteral("p"));
        add(QStringLiteral("y"));
        C::slinedata *third = add(QStringLiteral("x"), QStringLiteral("q"));
        add(QStringLiteral("z"));
        QCOMPARE(db->categoryValues(0), QStringList({ "", "a", "x", "y", "z" }));
        QVERIFY(db->doc.lines.removePositions({ 0, 2, 3 }));
        QCOMPARE(db->doc.lines.size(), 1);
        QCOMPARE(db->categoryValues(0), QStringList({ "", "a", "y" }));
        QCOMPARE(db->categoryValues(2), QStringList());
        for (C::slinedata *r : { first, third }) {
            C::freeDataLine(r);
            delete r;
        }
    }

    // A template change (a field that is no longer a Category field, a new
    // one) and an emptied list are seen without being told.
    void templateChangeAndClear()
    {
        add(QStringLiteral("x"), QStringLiteral("p"));
        QCOMPARE(db->categoryValues(2), QStringList({ "p" }));
        db->doc.docHeader[0].type = C::TypeString;
        QCOMPARE(db->categoryValues(0), QStringList());
        QCOMPARE(db->categoryValues(2), QStringList({ "p" }));
        db->doc.docHeader[0].type = C::TypeCategory;
        QCOMPARE(db->categoryValues(0), QStringList({ "", "a", "x" }));
        for (C::slinedata *r : db->doc.lines) {
            C::freeDataLine(r);
            delete r;
        }
        QVERIFY(db->doc.lines.clear());
        QCOMPARE(db->categoryValues(0), QStringList({ "", "a" }));
    }
};

QTEST_GUILESS_MAIN(TestCategoryIndex)
#include "tst_categoryindex.moc"
