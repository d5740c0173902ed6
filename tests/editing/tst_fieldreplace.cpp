// The replacement of the field replace command over a data file, without
// the dialog: counting, case modes, the fields it reads and writes, the
// search form it leaves, and a save and load of the result.

#include "cdatafile.h"
#include "fieldreplace.h"
#include "filterelementvalue.h"
#include "opendatabase.h"

#include <QDir>
#include <QtTest>

namespace {

using DF = CDataFile;

// Ids of the four fields that fill() defines, in slot order 0 to 3.
const QString kTitle = QStringLiteral("title");
const QString kNotes = QStringLiteral("notes");
const QString kCount = QStringLiteral("count");
const QString kOther = QStringLiteral("other");
// A fixed time stamp, checked after a replace to show item times are left alone.
const QDateTime kTime(QDate(2020, 5, 4), QTime(3, 2, 1), Qt::UTC);

DF::sdtype field(int type, const QString &id)
{
    // The title is the id upper-cased, so "title" gets "TITLE".
    DF::sdtype def;
    def.type = type;
    def.id = id;
    def.title = id.toUpper();
    return def;
}

} // namespace

class tst_FieldReplace : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // String "title", Text "notes", Integer "count", String "other"; one item
    // per (title, notes) pair, "other" holding "ab" in each.
    void fill(const QList<QPair<QString, QString>> &items)
    {
        // Replaces the whole header, so any earlier fields are gone.
        db->doc.docHeader = { field(DF::TypeString, kTitle), field(DF::TypeText, kNotes),
                              field(DF::TypeInteger, kCount), field(DF::TypeString, kOther) };
        for (const auto &item : items) {
            auto *record = new DF::slinedata;
            db->construcDataLine(record);
            setText(record, 0, item.first);
            setText(record, 1, item.second);
            setText(record, 3, QStringLiteral("ab"));
            // Count 7 and the fixed time are values that the replace must not touch.
            record->setIntValue(2, 7, DF::TypeInteger, kCount);
            record->time = kTime;
            QVERIFY(db->doc.lines.append(record));
        }
    }
    // Text and search form, as the entry form writes them.
    void setText(DF::slinedata *record, int index, const QString &text)
    {
        // Writes the text and its search form as a pair, so searches see the same value the
        // display shows.
        const DF::sdtype &def = db->doc.docHeader.at(index);
        record->setStringValue(index, text, DF::EntryTypes(def.type), def.id);
        record->setTextValueNoModified(index, text, DF::EntryTypes(def.type), def.id);
    }
    QStringList texts(int index) const
    {
        const DF::sdtype &def = db->doc.docHeader.at(index);
        // One entry per item, in list order, holding the displayed text of the given field.
        QStringList out;
        for (DF::slinedata *record : db->doc.lines)
            out.append(record->getStringValue(index, DF::EntryTypes(def.type), def.id));
        return out;
    }
    bool found(DF::slinedata *record, int index, const QString &text)
    {
        // A single condition on one field. Its result depends on the item's search form and on the
        // searchedString property set next.
        DF::FILTERS_OP condition;
        condition.join = 1;
        condition.op = 3; // contains
        condition.fieldIndex = index;
        condition.value = text;
        setFilterElementValue(condition, text);
        db->doc.props.insert(QStringLiteral("searchedString"), text);
        return db->checkFElement(&condition, record);
    }

private slots:
    void init() { QVERIFY(open()); }
    void cleanup() { close(); }

    void replaceInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("count");

        // Each row traces a literal, left-to-right scan. Matches do not overlap: "aaaa" with "aa"
        // gives two matches and "XX", while "aaa" gives one and leaves "a". An empty search or
        // empty text counts 0 and changes nothing. Accents are not folded, so "cafe" misses "Café"
        // even with case ignored.
        QTest::newRow("any case") << "Ab ab AB"
                                  << "ab"
                                  << "X" << false << "X X X" << 3;
        QTest::newRow("case sensitive") << "Ab ab AB"
                                        << "ab"
                                        << "X" << true << "Ab X AB" << 1;
        QTest::newRow("empty replacement removes") << "a-b-c-"
                                                   << "-"
                                                   << "" << false << "abc" << 3;
        QTest::newRow("three in one value") << "cat, cat, cat"
                                            << "cat"
                                            << "dog" << false << "dog, dog, dog" << 3;
        QTest::newRow("overlapping counted as replaced") << "aaaa"
                                                         << "aa"
                                                         << "X" << false << "XX" << 2;
        QTest::newRow("odd overlap") << "aaa"
                                     << "aa"
                                     << "X" << false << "Xa" << 1;
        // "." matches only a dot, and "\\1$&" is inserted as written.
        QTest::newRow("literal, not a pattern") << "a.b a*b"
                                                << "."
                                                << "\\1$&" << false << "a\\1$&b a*b" << 1;
        QTest::newRow("replacement holds the search") << "ab"
                                                      << "a"
                                                      << "aa" << false << "aab" << 1;
        QTest::newRow("whole text") << "Ab"
                                    << "AB"
                                    << "" << false << "" << 1;
        QTest::newRow("no match") << "hello"
                                  << "z"
                                  << "X" << false << "hello" << 0;
        QTest::newRow("empty text") << ""
                                    << "a"
                                    << "X" << false << "" << 0;
        QTest::newRow("empty search") << "abc"
                                      << ""
                                      << "X" << false << "abc" << 0;
        QTest::newRow("accents differ") << "Café"
                                        << "cafe"
                                        << "X" << false << "Café" << 0;
    }
    void replaceInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(QString, replacement);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, expected);
        QFETCH(int, count);
        // The text is changed in place, and the return value counts the replacements made.
        const int made = FieldReplace::replaceInText(
            text, search, replacement, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        QCOMPARE(text, expected);
        QCOMPARE(made, count);
    }

    void replacesTickedFieldsOfEveryItem_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("notes");

        // Counting "ab" with case ignored: the titles give 2 + 0 + 0 + 1 = 3, and the notes give 2
        // + 1 + 0 + 0 = 3. The markup in the first note is kept and only its text changes, so both
        // fields give 6.
        const QStringList titles = { "Ab ab", "", "none", "AB" };
        const QStringList notes = { "[b]ab[/b]\nline ab", "ab", "", "x" };
        QTest::newRow("String only")
            << QStringList { kTitle } << 3 << QStringList { "X X", "", "none", "X" } << notes;
        QTest::newRow("Text as stored") << QStringList { kNotes } << 3 << titles
                                        << QStringList { "[b]X[/b]\nline X", "X", "", "x" };
        QTest::newRow("both") << QStringList { kTitle, kNotes } << 6
                              << QStringList { "X X", "", "none", "X" }
                              << QStringList { "[b]X[/b]\nline X", "X", "", "x" };
        // An Integer field and an id absent from the header both count 0 and change nothing.
        QTest::newRow("other types and unknown ids skipped")
            << QStringList { kCount, QStringLiteral("nosuch") } << 0 << titles << notes;
    }
    void replacesTickedFieldsOfEveryItem()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, total);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, notes);
        fill({ { "Ab ab", "[b]ab[/b]\nline ab" }, { "", "ab" }, { "none", "" }, { "AB", "x" } });
        QCOMPARE(FieldReplace::replaceInFields(*db, fields, QStringLiteral("ab"),
                                               QStringLiteral("X"), Qt::CaseInsensitive),
                 total);
        QCOMPARE(texts(0), titles);
        QCOMPARE(texts(1), notes);
        // Nothing else moves: the unticked field, numbers, times, the flag.
        QCOMPARE(texts(3), QStringList({ "ab", "ab", "ab", "ab" }));
        for (DF::slinedata *record : db->doc.lines) {
            QCOMPARE(record->time, kTime);
            QCOMPARE(record->getIntValue(2, DF::TypeInteger, kCount), 7);
        }
        // The replace leaves the database's modified flag false.
        QVERIFY(!db->modified);
    }

    void readsTheFieldByItsIdentifier()
    {
        // An item whose first slot holds the "other" String and whose "title"
        // value sits further on: the replace on "title" must neither count
        // the other field's matches nor leave the title unchanged.
        fill({});
        // The fields are appended in the order other, notes, title, so the slot number no longer
        // matches the header's order and the lookup must go by id.
        auto *record = new DF::slinedata;
        // The created field is cast to its String type so its text can be set and later read
        // straight from the object.
        auto *other = static_cast<DF::SDTString *>(DF::newField(DF::TypeString, kOther));
        other->text = QStringLiteral("ab ab ab");
        auto *title = static_cast<DF::SDTString *>(DF::newField(DF::TypeString, kTitle));
        title->text = QStringLiteral("ab");
        record->appendField(other, kOther);
        record->appendField(DF::newField(DF::TypeText, kNotes), kNotes);
        record->appendField(title, kTitle);
        QVERIFY(db->doc.lines.append(record));
        QCOMPARE(FieldReplace::replaceInFields(*db, { kTitle }, QStringLiteral("ab"),
                                               QStringLiteral("X"), Qt::CaseSensitive),
                 1);
        // One match, replaced in the title only, while the three matches in "other" stay.
        QCOMPARE(title->text, QStringLiteral("X"));
        QCOMPARE(other->text, QStringLiteral("ab ab ab"));

        // With no match in the title, the other field's matches count nothing.
        title->text = QStringLiteral("-");
        QCOMPARE(FieldReplace::replaceInFields(*db, { kTitle }, QStringLiteral("ab"),
                                               QStringLiteral("X"), Qt::CaseSensitive),
                 0);
        QCOMPARE(other->text, QStringLiteral("ab ab ab"));
    }

    void searchFindsTheNewTextOnly_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("String") << 0;
        QTest::newRow("Text") << 1;
    }
    void searchFindsTheNewTextOnly()
    {
        QFETCH(int, index);
        fill({ { "Café Crème", "Café Crème" } });
        // With Ignore diaeresis on, an accent-free search still matches through the search form.
        db->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
        DF::slinedata *item = db->doc.lines.at(0);
        QVERIFY(found(item, index, QStringLiteral("Creme")));
        const QString id = db->doc.docHeader.at(index).id;
        QCOMPARE(FieldReplace::replaceInFields(*db, { id }, QStringLiteral("Crème"),
                                               QStringLiteral("Brûlée"), Qt::CaseInsensitive),
                 1);
        // The replace rewrites the search form too: the new text is found with and without
        // accents, and the old text is found in neither form.
        QVERIFY(found(item, index, QStringLiteral("Brûlée")));
        QVERIFY(found(item, index, QStringLiteral("brulee")));
        QVERIFY(!found(item, index, QStringLiteral("Creme")));
        QVERIFY(!found(item, index, QStringLiteral("Crème")));
    }

    void replacedTextsSurviveSaveAndLoad()
    {
        fill({ { "one ab", "two\nab" }, { "ab", "" } });
        db->doc.docName = QStringLiteral("Replace");
        // With case ignored, "AB" matches once each in "one ab", "two\nab" and "ab", so 3 in
        // total.
        QCOMPARE(FieldReplace::replaceInFields(*db, { kTitle, kNotes }, QStringLiteral("AB"),
                                               QStringLiteral("Zz"), Qt::CaseInsensitive),
                 3);
        QVERIFY(QDir().mkpath(home->filePath(QStringLiteral("Docs"))));
        const QString path = home->filePath(QStringLiteral("Docs/Replace.skn"));
        QVERIFY(db->saveToFile(path));
        auto loaded = newDatabase();
        QCOMPARE(loaded->loadFromFile(path), 0);
        QCOMPARE(loaded->doc.lines.size(), 2);
        // Swapping puts the loaded copy in db, so texts() reads what came back from the file; the
        // untouched "other" field must still hold "ab".
        std::swap(db, loaded);
        QCOMPARE(texts(0), QStringList({ "one Zz", "Zz" }));
        QCOMPARE(texts(1), QStringList({ "two\nZz", "" }));
        QCOMPARE(texts(3), QStringList({ "ab", "ab" }));
    }
};

QTEST_MAIN(tst_FieldReplace)
#include "tst_fieldreplace.moc"
