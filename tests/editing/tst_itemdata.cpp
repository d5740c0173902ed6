// The data steps of the item commands, without a dialog: the mass-edit merge
// and write-back, removing many items in one pass, and the title of a copy.

#include "cdatafile.h"
#include "cstorage.h"
#include "itemcommands.h"
#include "itemfixture.h"
#include "massedit.h"
#include "opendatabase.h"

#include <QtTest>

using namespace ItemFixture;

// Lets QList<int> serve as a data column and be wrapped with QVariant::fromValue, as the Tags rows
// and the removal rows need.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Sets a field of a record from a variant of the field's kind.
void setValue(C::slinedata *r, int field, const QVariant &value)
{
    const QString id = idOf(field);
    switch (typeOf(field)) {
    case C::TypeNumber:
        r->setDoubleValue(field, value.toDouble(), id);
        break;
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
        r->setStringValue(field, value.toString(), C::EntryTypes(typeOf(field)), id);
        // The second string is the one searchFormFollowsTheDiaeresisSetting reads as the search
        // form; writing the same text to both keeps an item's two forms equal.
        r->setStringValueNoModified(field, value.toString(), C::EntryTypes(typeOf(field)), id);
        break;
    case C::TypeTags:
        // The variant is expected to hold a QList<int> stored with fromValue.
        r->setListIntValue(field, value.value<QList<int>>(), id);
        break;
    case C::TypeLocation: {
        const QPointF point = value.toPointF();
        // The point's x is stored as latitude and its y as longitude, the order in which valueOf
        // reads them back.
        r->setSdtLocation(field, point.x(), point.y(), id);
        break;
    }
    default:
        // Every other kind, such as Date, Rating and Time in the merge rows, is stored as an int
        // under its own field type.
        r->setIntValue(field, value.toInt(), C::EntryTypes(typeOf(field)), id);
        break;
    }
}

// Reads a field back in a form the data rows can compare: numbers as double, text kinds as
// QString, tags as their ids joined by commas ({3, 5} gives "3,5", no tags give an empty string),
// a location as QPointF(latitude, longitude), and the rest as int.
QVariant valueOf(const C::slinedata *r, int field)
{
    const QString id = idOf(field);
    const auto t = C::EntryTypes(typeOf(field));
    switch (typeOf(field)) {
    case C::TypeNumber:
        return r->getDoubleValue(field, t, id);
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
        return r->getStringValue(field, t, id);
    case C::TypeTags: {
        QStringList ids;
        for (int tag : r->getListIntValue(field, t, id))
            ids << QString::number(tag);
        return ids.join(QLatin1Char(','));
    }
    case C::TypeLocation: {
        const C::SDTLocation l = r->getStdLocation(field, id);
        return QPointF(l.latitude, l.longitude);
    }
    default:
        return r->getIntValue(field, t, id);
    }
}

// What mass edit never writes, as text.
QString neverWritten(const C::slinedata *r)
{
    // Joins with '|' the Twelve value, the authors, the number of images, the icon, and the
    // record's uid, time and id, so a single string comparison covers them all.
    QStringList parts;
    parts << QString::number(r->getIntValue(Twelve, C::TypeUnnamed, idOf(Twelve)))
          << r->getStringList(Authors, idOf(Authors)).join(QLatin1Char(','))
          << QString::number(r->getListIdNameImgSize(Images, idOf(Images)))
          << QString::number(r->getIntValue(Icon, C::TypeIcon, idOf(Icon)))
          << QString::number(r->uid) << r->time.toString(Qt::ISODateWithMs)
          << QString::number(r->id);
    return parts.join(QLatin1Char('|'));
}

// neverWritten and the fields the form does not show.
QString untouchable(const C::slinedata *r)
{
    return r->getStringValue(Hidden, C::TypeString, idOf(Hidden)) + QLatin1Char('|')
        + QString::number(r->getDoubleValue(Far, C::TypeNumber, idOf(Far))) + QLatin1Char('|')
        + neverWritten(r);
}

} // namespace

// OpenDatabase supplies open, close, db and storage; init opens a fresh database and fills four
// items before each test function and cleanup closes it, so no test sees another's changes.
class TestItemData : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(open());
        fill(*db, 4);
    }
    void cleanup() { close(); }

    void mergeShowsSharedOrResetValues_data();
    void mergeShowsSharedOrResetValues();
    void writeBackCopiesOnlyTheFieldsLeft();
    void writeBackNeverTouchesPicturesIconsAuthors();
    void emptySelectionChangesNothingButMarksModified();
    void searchFormFollowsTheDiaeresisSetting();
    void removeInOnePassMatchesOneByOne_data();
    void removeInOnePassMatchesOneByOne();
    void copyTitleIsMarked();
};

void TestItemData::mergeShowsSharedOrResetValues_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<QVariant>("shown");
    // Where the two items differ the merge shows the kind's reset: 0 for numbers and times, no
    // category or tags, C::defaultPackedDate for dates, 1 for ratings, and (0, 0) for a location
    // even when only the longitude differs. Tags compare as ordered lists.
    QTest::newRow("numbers 5 and 6 give 0")
        << int(Num) << QVariant(5.0) << QVariant(6.0) << QVariant(0.0);
    QTest::newRow("same number stays")
        << int(Num) << QVariant(5.0) << QVariant(5.0) << QVariant(5.0);
    QTest::newRow("same category stays")
        << int(Cat) << QVariant("Asia") << QVariant("Asia") << QVariant("Asia");
    QTest::newRow("different categories give none")
        << int(Cat) << QVariant("Asia") << QVariant("Africa") << QVariant(QString());
    QTest::newRow("different dates give 2000-01-01")
        << int(Date) << QVariant((2001 << 16) | 0x0203) << QVariant((2002 << 16) | 0x0203)
        << QVariant(int(C::defaultPackedDate));
    QTest::newRow("different ratings give 1")
        << int(Rating) << QVariant(2) << QVariant(5) << QVariant(1);
    QTest::newRow("same text stays")
        << int(Notes) << QVariant("long notes") << QVariant("long notes") << QVariant("long notes");
    QTest::newRow("same latitude, other longitude gives (0, 0)")
        << int(Loc) << QVariant(QPointF(48.5, 2.25)) << QVariant(QPointF(48.5, 3.0))
        << QVariant(QPointF(0, 0));
    QTest::newRow("tags in another order differ")
        << int(Tags) << QVariant::fromValue(QList<int> { 3, 5 })
        << QVariant::fromValue(QList<int> { 5, 3 }) << QVariant(QString());
    QTest::newRow("same tags stay")
        << int(Tags) << QVariant::fromValue(QList<int> { 3, 5 })
        << QVariant::fromValue(QList<int> { 3, 5 }) << QVariant(QStringLiteral("3,5"));
    QTest::newRow("different times give 0")
        << int(Time) << QVariant(0x0A1400) << QVariant(0x0B1400) << QVariant(0);
}

void TestItemData::mergeShowsSharedOrResetValues()
{
    QFETCH(int, field);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(QVariant, shown);
    // Positions 1 and 3 get the row's values, and the merge covers only those two.
    setValue(db->doc.lines.at(1), field, first);
    setValue(db->doc.lines.at(3), field, second);
    C::slinedata merged;
    // The combined record is prepared here, filled by merge and released by freeDataLine at the
    // end.
    db->construcDataLine(&merged);
    MassEdit::merge(*db, { 1, 3 }, &merged);
    QCOMPARE(valueOf(&merged, field), shown);
    // A value set once to its reset stays so whatever follows: a third item
    // equal to the first does not bring the first value back.
    setValue(db->doc.lines.at(2), field, first);
    C::slinedata three;
    db->construcDataLine(&three);
    // Item 2 now equals item 1; once 3 has reset a differing field, the value seen from 1 must not
    // return. Where first and second are equal all three agree and the shared value stays.
    MassEdit::merge(*db, { 1, 3, 2 }, &three);
    QCOMPARE(valueOf(&three, field), shown);
    C::freeDataLine(&merged);
    C::freeDataLine(&three);
}

// What the dialog's OK leaves of the combined record: only the changed
// Number. Categories and everything the form does not show keep their
// values in every item.
void TestItemData::writeBackCopiesOnlyTheFieldsLeft()
{
    setValue(db->doc.lines.at(0), Num, 5.0);
    setValue(db->doc.lines.at(2), Num, 6.0);
    setValue(db->doc.lines.at(2), Cat, QStringLiteral("Asia"));
    const QString before0 = untouchable(db->doc.lines.at(0));
    const QString before2 = untouchable(db->doc.lines.at(2));
    C::slinedata merged;
    db->construcDataLine(&merged);
    MassEdit::merge(*db, { 0, 2 }, &merged);
    for (int f = 0; f < FieldCount; ++f) {
        // Removing every field but Num from the combined record is how a field is left alone:
        // writeBack has only Num to copy, so Cat, which merged to nothing here, keeps Europe and
        // Asia.
        if (f != Num)
            merged.deleteField(f, db.get(), C::EntryTypes(typeOf(f)), idOf(f));
    }
    merged.setDoubleValue(Num, 7, idOf(Num));
    // Cleared so the check after writeBack shows that writeBack itself set the flag.
    db->modified = false;
    MassEdit::writeBack(*db, merged, { 0, 2 });
    QVERIFY(db->modified);
    for (int p : { 0, 2 })
        QCOMPARE(valueOf(db->doc.lines.at(p), Num), QVariant(7.0));
    QCOMPARE(valueOf(db->doc.lines.at(0), Cat), QVariant("Europe"));
    QCOMPARE(valueOf(db->doc.lines.at(2), Cat), QVariant("Asia"));
    QCOMPARE(untouchable(db->doc.lines.at(0)), before0);
    QCOMPARE(untouchable(db->doc.lines.at(2)), before2);
    // Item 1 lies outside the selection and keeps its own number.
    QCOMPARE(valueOf(db->doc.lines.at(1), Num), QVariant(1.0));
    C::freeDataLine(&merged);
}

void TestItemData::writeBackNeverTouchesPicturesIconsAuthors()
{
    // Item 1 gets a picture and icon 4 that item 3 is not given here; writing back a record merged
    // from both must still leave them on item 1.
    db->doc.lines.at(1)->setListIdNameImg(Images, { idNameImg(4, QStringLiteral("front")) },
                                          idOf(Images));
    db->doc.lines.at(1)->setIntValue(Icon, 4, C::TypeIcon, idOf(Icon));
    const QString before = neverWritten(db->doc.lines.at(1));
    // A combined record with every slot filled, as if every field had been
    // changed: pictures, icon, authors and the unnamed types still stay.
    C::slinedata merged;
    db->construcDataLine(&merged);
    MassEdit::merge(*db, { 1, 3 }, &merged);
    MassEdit::writeBack(*db, merged, { 1, 3 });
    QCOMPARE(neverWritten(db->doc.lines.at(1)), before);
    C::freeDataLine(&merged);
}

void TestItemData::emptySelectionChangesNothingButMarksModified()
{
    C::slinedata merged;
    db->construcDataLine(&merged);
    // An empty selection merges to the reset values: an empty title and a number of 0.
    MassEdit::merge(*db, {}, &merged);
    QCOMPARE(valueOf(&merged, Title), QVariant(QString()));
    QCOMPARE(valueOf(&merged, Num), QVariant(0.0));
    merged.setDoubleValue(Num, 9, idOf(Num));
    QStringList before;
    for (const C::slinedata *r : db->doc.lines)
        before << untouchable(r) + valueOf(r, Num).toString();
    db->modified = false;
    // Num is set to 9, yet with no positions writeBack changes no item; only the modified flag is
    // expected to turn on.
    MassEdit::writeBack(*db, merged, {});
    QVERIFY(db->modified);
    QStringList after;
    for (const C::slinedata *r : db->doc.lines)
        after << untouchable(r) + valueOf(r, Num).toString();
    QCOMPARE(after, before);
    C::freeDataLine(&merged);
}

// With "Ignore diaeresis" set, a written String takes the combined record's
// search form (folded by the dialog), not its text.
void TestItemData::searchFormFollowsTheDiaeresisSetting()
{
    db->doc.props[QStringLiteral("Ignore diaeresis")] = QStringLiteral("1");
    C::slinedata merged;
    db->construcDataLine(&merged);
    MassEdit::merge(*db, { 0, 1 }, &merged);
    merged.setStringValue(Title, QStringLiteral("Café"), C::TypeString, idOf(Title));
    // With no dialog involved the folded form is set directly; writeBack must copy it as given
    // rather than derive it from "Café".
    merged.setStringValueNoModified(Title, QStringLiteral("Cafe"), C::TypeString, idOf(Title));
    MassEdit::writeBack(*db, merged, { 0, 1 });
    for (int p : { 0, 1 }) {
        const C::slinedata *r = db->doc.lines.at(p);
        QCOMPARE(r->getStringValue(Title, C::TypeString, idOf(Title)), QStringLiteral("Café"));
        QCOMPARE(r->getStringValueNoModified(Title, C::TypeString, idOf(Title)),
                 QStringLiteral("Cafe"));
    }
    C::freeDataLine(&merged);
}

void TestItemData::removeInOnePassMatchesOneByOne_data()
{
    QTest::addColumn<QList<int>>("deleted");
    QTest::newRow("one in the middle") << QList<int> { 4 };
    QTest::newRow("scattered, out of order") << QList<int> { 7, 2, 5 };
    QTest::newRow("the first and the last") << QList<int> { 0, 9 };
    QTest::newRow("a run") << QList<int> { 3, 4, 5, 6 };
    QTest::newRow("every item") << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    // Repeats count once and 10 lies past the last of the ten items, so only item 2 goes and
    // removeRecords is expected to return 1.
    QTest::newRow("repeats and one past the end") << QList<int> { 2, 2, 10 };
}

// The image store's tables after removing in one pass are those of the
// item-by-item loop, and the items that remain are the others, in order.
void TestItemData::removeInOnePassMatchesOneByOne()
{
    QFETCH(QList<int>, deleted);
    // Six more items after the four from init give positions 0 to 9.
    for (int k = 4; k < 10; ++k)
        QVERIFY(db->doc.lines.append(makeItem(*db, k)));
    QHash<int, QStringList> names;
    QHash<int, QList<QImage>> decoded;
    for (int p = 0; p < 10; ++p) {
        if (p % 3 == 1)
            continue; // positions without thumbnails too
        names.insert(p, { QStringLiteral("/cache/thumb%1").arg(p) });
        // The width p + 1 marks which position an image came from, so the width check below shows
        // where each image ended up.
        decoded.insert(p, { QImage(p + 1, 1, QImage::Format_RGB32) });
    }
    storage->setThumbFileName(names);
    storage->setCashThumbImages(CCashThumbImages(decoded));
    // A second store given the same tables is reduced by delImageId one position at a time, giving
    // the tables removeRecords must match.
    CStorage reference(nullptr, CStorageSettings());
    reference.setThumbFileName(names);
    reference.setCashThumbImages(CCashThumbImages(decoded));

    QStringList expected;
    QList<int> unique = deleted;
    // Sorted and de-duplicated so the reference loop removes each position once, from the top
    // down.
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    for (int p = 0; p < 10; ++p)
        if (!unique.contains(p))
            expected << title(*db, p);
    // The loop: positions from the top, each counted after the removals
    // before it.
    int removedAbove = 0;
    for (int p : qAsConst(unique)) {
        if (p >= 10)
            continue;
        // For example {7, 2, 5} sorts to 2, 5, 7 and removes positions 2, 4 and 5, each lowered by
        // the removals above it; positions of 10 or more are skipped and not counted.
        reference.delImageId(p - removedAbove);
        ++removedAbove;
    }

    // removeRecords gets the raw list, repeats and disorder included, and must return the number
    // of items actually removed.
    QCOMPARE(ItemCommands::removeRecords(*db, storage.get(), deleted), removedAbove);
    QStringList titles;
    for (int p = 0; p < db->doc.lines.size(); ++p)
        titles << title(*db, p);
    QCOMPARE(titles, expected);
    QCOMPARE(storage->getThumbFileName(), reference.getThumbFileName());
    const QHash<int, QList<QImage>> got = storage->getCashThumbImages().table();
    const QHash<int, QList<QImage>> want = reference.getCashThumbImages().table();
    // Images are compared by key count and by each key's first image width, not pixel by pixel.
    QCOMPARE(got.keys().size(), want.keys().size());
    for (auto it = want.constBegin(); it != want.constEnd(); ++it)
        QCOMPARE(got.value(it.key()).value(0).width(), it.value().value(0).width());
    // The remaining items are found by their record ids at their new places.
    for (int p = 0; p < db->doc.lines.size(); ++p)
        QCOMPARE(db->getIndex(db->doc.lines.at(p)->id), p);
}

void TestItemData::copyTitleIsMarked()
{
    C::slinedata *copy = db->doc.lines.at(2);
    copy->setStringValueNoModified(Title, QStringLiteral("item 2 folded"), C::TypeString,
                                   idOf(Title));
    // markAsCopy adds " (Copy)" both to the shown title, "Item 2" from fill, and to the search
    // form set just above.
    ItemCommands::markAsCopy(*db, copy);
    QCOMPARE(copy->getStringValue(Title, C::TypeString, idOf(Title)),
             QStringLiteral("Item 2 (Copy)"));
    QCOMPARE(copy->getStringValueNoModified(Title, C::TypeString, idOf(Title)),
             QStringLiteral("item 2 folded (Copy)"));
}

QTEST_GUILESS_MAIN(TestItemData)
#include "tst_itemdata.moc"
