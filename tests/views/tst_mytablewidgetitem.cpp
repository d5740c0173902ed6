/*
 * Tests MyTableWidgetItem, a table item that holds some roles itself, among them the sort key, and
 * leaves others to its QTableWidgetItem base. The data-driven lessThan cases pin how operator<
 * decides by the type of the SortKey value, against another item and against a plain table item.
 * The sorting tests place items in a QTableWidget and check ascending, descending and stable
 * order, and re-sorting after a key changes. The rest check that roles and clones read back as
 * written and that the search form is folded from the data file's document properties.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "mytablewidgetitem.h"
#include "testsupport.h"
#include "viewroles.h"

#include <QDate>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <cmath>

namespace {

// Builds an item with no data file; an invalid key leaves SortKey unset, so the null-key rows test
// the fallback to text. The caller or the table it is set into owns it.
MyTableWidgetItem *cell(const QString &text, const QVariant &key)
{
    auto *item = new MyTableWidgetItem(nullptr, 0);
    item->setText(text);
    if (key.isValid())
        item->setData(ViewRoles::SortKey, key);
    return item;
}

// Reads a column top to bottom, so after a sort it gives the row order.
QStringList columnTexts(const QTableWidget &table, int column)
{
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row)
        texts << table.item(row, column)->text();
    return texts;
}

} // namespace

class TestMyTableWidgetItem : public QObject
{
    Q_OBJECT

private slots:
    void lessThan_data();
    void lessThan();
    void rolesReadBackAsWritten();
    void foreignRolesStayWithTheBase();
    void equalKeysKeepTheirOrder();
    void descendingSwapsTheComparison();
    void changedKeyOfAPlacedItemResorts();
    void cloneKeepsEveryRole();
    void searchFormFoldsTheShownText_data();
    void searchFormFoldsTheShownText();
    void cloneFoldsItsHeldText();
    void plainTextOnlyFromSetText();

private:
    TestSupport::KnHome m_home;
};

void TestMyTableWidgetItem::lessThan_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QString>("otherText");
    QTest::addColumn<QVariant>("otherKey");
    QTest::addColumn<bool>("less");

    // An invalid QVariant: cell() then sets no SortKey at all.
    const QVariant none;
    QTest::newRow("double 2 < 10") << "2" << QVariant(2.0) << "10" << QVariant(10.0) << true;
    QTest::newRow("double 10 !< 2") << "10" << QVariant(10.0) << "2" << QVariant(2.0) << false;
    // A NaN key is not less than 1.
    QTest::newRow("double NaN") << "x" << QVariant(std::nan("")) << "1" << QVariant(1.0) << false;
    // A double key is still expected to be less than the text key "5".
    QTest::newRow("double against text key")
        << "1" << QVariant(1.0) << "5" << QVariant("5") << true;
    QTest::newRow("int 9 < 10") << "9" << QVariant(9) << "10" << QVariant(10) << true;
    QTest::newRow("int negative") << "-3" << QVariant(-3) << "0" << QVariant(0) << true;
    QTest::newRow("string is text order") << "b" << QVariant("b") << "a" << QVariant("a") << false;
    // String keys compare as text, so "10" sorts before "2".
    QTest::newRow("string numbers as text")
        << "10" << QVariant("10") << "2" << QVariant("2") << true;
    // Without keys the texts decide, and upper-case B (66) comes before lower-case a (97).
    QTest::newRow("null: upper B before lower a") << "B" << none << "a" << none << true;
    QTest::newRow("null: lower a after upper B") << "a" << none << "B" << none << false;
    // A null key on this side makes the texts decide even when the other side has a double key.
    QTest::newRow("null key decides by text even when other has a key")
        << "a" << none << "b" << QVariant(1.0) << true;
    QTest::newRow("date earlier") << "" << QVariant(QDate(2001, 1, 1)) << ""
                                  << QVariant(QDate(2001, 1, 2)) << true;
    // An invalid date sorts before any valid one, even an early one, and two invalid dates are
    // equal.
    QTest::newRow("invalid date first")
        << "" << QVariant(QDate()) << "" << QVariant(QDate(1800, 1, 1)) << true;
    QTest::newRow("valid date after invalid")
        << "" << QVariant(QDate(1800, 1, 1)) << "" << QVariant(QDate()) << false;
    QTest::newRow("two invalid dates equal")
        << "" << QVariant(QDate()) << "" << QVariant(QDate()) << false;
    // Lists compare by their first entry, "Adams" before "Baker"; the entry count is ignored and
    // an empty list counts as empty text.
    QTest::newRow("list by first entry") << "" << QVariant(QStringList { "Adams", "Zola" }) << ""
                                         << QVariant(QStringList { "Baker" }) << true;
    QTest::newRow("list entry count does not matter")
        << "" << QVariant(QStringList { "Cole" }) << ""
        << QVariant(QStringList { "Baker", "A", "A" }) << false;
    QTest::newRow("empty list is empty text")
        << "" << QVariant(QStringList {}) << "" << QVariant(QStringList { "A" }) << true;
    // Keys of other types fall back to the texts, so "a" < "b" decides.
    QTest::newRow("other type compares texts")
        << "a" << QVariant(QSize(1, 1)) << "b" << QVariant(QSize(0, 0)) << true;
}

void TestMyTableWidgetItem::lessThan()
{
    QFETCH(QString, text);
    QFETCH(QVariant, key);
    QFETCH(QString, otherText);
    QFETCH(QVariant, otherKey);
    QFETCH(bool, less);
    QScopedPointer<MyTableWidgetItem> a(cell(text, key));
    QScopedPointer<MyTableWidgetItem> b(cell(otherText, otherKey));
    QCOMPARE(*a < *b, less);
    // A plain table item as the other side works the same way.
    QTableWidgetItem plain(otherText);
    if (otherKey.isValid())
        plain.setData(ViewRoles::SortKey, otherKey);
    QCOMPARE(*a < plain, less);
}

void TestMyTableWidgetItem::rolesReadBackAsWritten()
{
    MyTableWidgetItem item(nullptr, QStringLiteral("Penny Black"));
    item.setData(ViewRoles::SortKey, 12.5);
    item.setData(ViewRoles::FieldId, QStringLiteral("title"));
    item.setData(ViewRoles::RecordId, 77);
    item.setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(item.text(), QStringLiteral("Penny Black"));
    QCOMPARE(item.data(Qt::EditRole).toString(), QStringLiteral("Penny Black"));
    QCOMPARE(item.data(ViewRoles::SortKey), QVariant(12.5));
    QCOMPARE(item.data(ViewRoles::FieldId).toString(), QStringLiteral("title"));
    QCOMPARE(item.data(ViewRoles::RecordId).toInt(), 77);
    QCOMPARE(item.textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    // Background was never set, so it reads back invalid.
    QVERIFY(!item.data(ViewRoles::Background).isValid());
    // A null sort key reads back as null, not as missing text.
    item.setData(ViewRoles::SortKey, QVariant());
    QVERIFY(!item.data(ViewRoles::SortKey).isValid());
}

void TestMyTableWidgetItem::foreignRolesStayWithTheBase()
{
    MyTableWidgetItem item(nullptr, 0);
    item.setData(ViewRoles::Background, QColor(Qt::red));
    // A non-numeric RecordId still reads back unchanged.
    item.setData(ViewRoles::RecordId, QStringLiteral("not a number"));
    item.setData(Qt::DisplayRole, 5);
    QCOMPARE(item.data(ViewRoles::Background).value<QColor>(), QColor(Qt::red));
    QCOMPARE(item.data(ViewRoles::RecordId).toString(), QStringLiteral("not a number"));
    QCOMPARE(item.data(Qt::DisplayRole), QVariant(5));
    // A held value takes over again from the base's.
    item.setData(ViewRoles::RecordId, 3);
    QCOMPARE(item.data(ViewRoles::RecordId), QVariant(3));
}

void TestMyTableWidgetItem::equalKeysKeepTheirOrder()
{
    // The secondary sort of the workspace sorts by one column and then by
    // another; rows with equal keys must keep the first sort's order.
    QTableWidget table(6, 2);
    // Ascending puts rows 1, 3, 5 (key 1) first in their original order, then 0, 2, 4; descending
    // swaps the groups but keeps the order inside each.
    const double keys[] = { 2, 1, 2, 1, 2, 1 };
    for (int row = 0; row < 6; ++row) {
        table.setItem(row, 0, cell(QString::number(keys[row]), keys[row]));
        table.setItem(row, 1, cell(QStringLiteral("r%1").arg(row), QVariant()));
    }
    table.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(columnTexts(table, 1), QStringList({ "r1", "r3", "r5", "r0", "r2", "r4" }));
    table.sortItems(0, Qt::DescendingOrder);
    QCOMPARE(columnTexts(table, 1), QStringList({ "r0", "r2", "r4", "r1", "r3", "r5" }));
}

void TestMyTableWidgetItem::descendingSwapsTheComparison()
{
    QTableWidget table(4, 1);
    // Numeric keys sort 1.5, 2, 10, 33, where text order would put "10" before "2".
    const double keys[] = { 10, 2, 33, 1.5 };
    for (int row = 0; row < 4; ++row)
        table.setItem(row, 0, cell(QString::number(keys[row]), keys[row]));
    table.sortItems(0, Qt::AscendingOrder);
    QCOMPARE(columnTexts(table, 0), QStringList({ "1.5", "2", "10", "33" }));
    table.sortItems(0, Qt::DescendingOrder);
    QCOMPARE(columnTexts(table, 0), QStringList({ "33", "10", "2", "1.5" }));
}

void TestMyTableWidgetItem::changedKeyOfAPlacedItemResorts()
{
    // A refreshed row changes the key of an item already in the table: the
    // table must hear of it, as it does for the roles the base class keeps.
    QTableWidget table(3, 1);
    for (int row = 0; row < 3; ++row)
        table.setItem(row, 0, cell(QString::number(row), double(row)));
    // With sorting enabled, changing an item's data makes the table sort again.
    table.setSortingEnabled(true);
    table.sortItems(0, Qt::AscendingOrder);
    QSignalSpy changed(table.model(), &QAbstractItemModel::dataChanged);
    auto *first = static_cast<MyTableWidgetItem *>(table.item(0, 0));
    first->setText(QStringLiteral("moved"));
    first->setData(ViewRoles::SortKey, 9.0);
    // At least one dataChanged for the text and one for the SortKey.
    QVERIFY(changed.count() >= 2);
    // Key 9 moves the item from the top of three rows to the bottom.
    QCOMPARE(table.item(2, 0)->text(), QStringLiteral("moved"));
}

void TestMyTableWidgetItem::cloneKeepsEveryRole()
{
    MyTableWidgetItem item(nullptr, QStringLiteral("x"));
    item.setData(ViewRoles::SortKey, QStringList { "a" });
    item.setData(ViewRoles::FieldId, QStringLiteral("f"));
    item.setData(ViewRoles::RecordId, 4);
    item.setData(ViewRoles::Background, QColor(Qt::blue));
    // clone() must return a MyTableWidgetItem, carrying the held roles and the base's roles alike.
    QScopedPointer<QTableWidgetItem> copy(item.clone());
    QVERIFY(dynamic_cast<MyTableWidgetItem *>(copy.data()));
    QCOMPARE(copy->text(), QStringLiteral("x"));
    QCOMPARE(copy->data(ViewRoles::SortKey), QVariant(QStringList { "a" }));
    QCOMPARE(copy->data(ViewRoles::FieldId).toString(), QStringLiteral("f"));
    QCOMPARE(copy->data(ViewRoles::RecordId).toInt(), 4);
    QCOMPARE(copy->data(ViewRoles::Background).value<QColor>(), QColor(Qt::blue));
}

// The grid painter reads the search form of the cell item; the item takes it
// from its base class while keeping its own text storage.
void TestMyTableWidgetItem::searchFormFoldsTheShownText_data()
{
    QTest::addColumn<QString>("ignoreDiaeresis");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("expected");
    // Folding happens only when the option is set and there is a search string; the next two rows
    // drop one of them and get the text as set.
    QTest::newRow("both options fold") << "1"
                                       << "cer"
                                       << "cerna Zeme";
    QTest::newRow("no search text keeps the text") << "1"
                                                   << "" << QStringLiteral("Čer\u0148á Zem\u011b");
    QTest::newRow("accents kept without the option")
        << ""
        << "cer" << QStringLiteral("Čer\u0148á Zem\u011b");
}

void TestMyTableWidgetItem::searchFormFoldsTheShownText()
{
    QFETCH(QString, ignoreDiaeresis);
    QFETCH(QString, searched);
    QFETCH(QString, expected);
    CAppSettings settings;
    CDataFile db(nullptr, &settings, false);
    // An empty value in the data table means the property is not inserted at all.
    if (!ignoreDiaeresis.isEmpty())
        db.doc.props.insert(QStringLiteral("Ignore diaeresis"), ignoreDiaeresis);
    if (!searched.isEmpty())
        db.doc.props.insert(QStringLiteral("searchedString"), searched);
    MyTableWidgetItem item(&db, 0);
    item.setText(QStringLiteral("Čer\u0148á Zem\u011b"));
    // Only getTextNoModified() is folded; text() keeps the text as set.
    QCOMPARE(item.getTextNoModified(), expected);
    QCOMPARE(item.text(), QStringLiteral("Čer\u0148á Zem\u011b"));
}

void TestMyTableWidgetItem::cloneFoldsItsHeldText()
{
    // The held text is not in the base class's role list, so a clone must
    // make its search form from it rather than from an empty text.
    CAppSettings settings;
    CDataFile db(nullptr, &settings, false);
    db.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    db.doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("e"));
    MyTableWidgetItem item(&db, 0);
    item.setText(QStringLiteral("Été"));
    QScopedPointer<QTableWidgetItem> copy(item.clone());
    auto *cell = dynamic_cast<MyTableWidgetItem *>(copy.data());
    QVERIFY(cell);
    // The clone keeps the same data file, which supplies the folding properties.
    QCOMPARE(cell->dataFile(), &db);
    // "Été" folds to "ete", so the clone folded the text it holds rather than an empty one.
    QCOMPARE(cell->getTextNoModified(), QStringLiteral("ete"));
}

void TestMyTableWidgetItem::plainTextOnlyFromSetText()
{
    // Text given to the constructor shows in text() but leaves getPlainText() empty; only
    // setText() fills it.
    MyTableWidgetItem built(nullptr, QStringLiteral("from constructor"));
    QCOMPARE(built.text(), QStringLiteral("from constructor"));
    QVERIFY(built.getPlainText().isEmpty());
    built.setText(QStringLiteral("set"));
    QCOMPARE(built.getPlainText(), QStringLiteral("set"));
    QCOMPARE(built.getTextNoModified(), QStringLiteral("set"));
}

QTEST_MAIN(TestMyTableWidgetItem)
#include "tst_mytablewidgetitem.moc"
