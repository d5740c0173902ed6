/*
 * Keeps the roles every grid cell carries in plain members, each marked by a bit in m_held, while
 * any other role stays in the base class's role list. setData puts a value of the expected type
 * into its member and reports the change to the table's model. A value of another type goes to the
 * base class and clears the held bit. data() answers from a held member first and from the base
 * class otherwise. operator< compares held sort keys in place when both items hold keys of one
 * kind, and otherwise falls back to lessThan.
 */
#include "mytablewidgetitem.h"

#include "viewroles.h"

#include <QDate>
#include <QTableWidget>

MyTableWidgetItem::MyTableWidgetItem(CDataFile *dataFile, int type)
    : CTableWidgetItem(dataFile, type)
{
}

MyTableWidgetItem::MyTableWidgetItem(CDataFile *dataFile, const QString &text, int type)
    : CTableWidgetItem(dataFile, text, type)
{
}

MyTableWidgetItem::MyTableWidgetItem(CDataFile *dataFile, const QIcon &icon, const QString &text,
                                     int type)
    : CTableWidgetItem(dataFile, icon, text, type)
{
}

MyTableWidgetItem::MyTableWidgetItem(CDataFile *dataFile, const QTableWidgetItem &other)
    : CTableWidgetItem(dataFile, other)
{
    // The base class made the search form while the item was not yet a
    // MyTableWidgetItem, from the text the base class keeps; a held text is
    // only known from here on.
    if (const auto *mine = dynamic_cast<const MyTableWidgetItem *>(&other)) {
        copyHeld(*mine);
        if (m_held & HeldText)
            setTextNoModified(m_text);
    }
}

// Copies the held bits together with their members, so the copy's data() answers each held role as
// the original does.
void MyTableWidgetItem::copyHeld(const MyTableWidgetItem &other)
{
    m_text = other.m_text;
    m_keyText = other.m_keyText;
    m_fieldId = other.m_fieldId;
    m_keyNumber = other.m_keyNumber;
    m_alignment = other.m_alignment;
    m_recordId = other.m_recordId;
    m_held = other.m_held;
    m_keyKind = other.m_keyKind;
}

// Clears the text and number first, so a key of another kind keeps nothing of the previous key.
// Example: a date of 2000-01-01 is held as Julian day 2451545.
void MyTableWidgetItem::holdSortKey(const QVariant &value)
{
    m_keyText.clear();
    m_keyNumber.integer = 0;
    // A null key makes operator< and lessThan compare the display texts.
    if (!value.isValid()) {
        m_keyKind = KeyNull;
        return;
    }
    switch (value.userType()) {
    case QMetaType::QString:
        m_keyKind = KeyString;
        m_keyText = value.toString();
        break;
    case QMetaType::Double:
        m_keyKind = KeyDouble;
        m_keyNumber.real = value.toDouble();
        break;
    case QMetaType::Int:
        m_keyKind = KeyInt;
        m_keyNumber.integer = value.toInt();
        break;
    case QMetaType::QDate:
        m_keyKind = KeyDate;
        m_keyNumber.integer = value.toDate().toJulianDay();
        break;
    // A list is kept whole in the base class for data(), and its first entry is kept in m_keyText
    // for the in-place comparison. A base entry left by an earlier list key is read only for
    // KeyList and KeyOther, and both of those overwrite it.
    case QMetaType::QStringList: {
        m_keyKind = KeyList;
        const QStringList list = value.toStringList();
        m_keyText = list.isEmpty() ? QString() : list.constFirst();
        QTableWidgetItem::setData(ViewRoles::SortKey, value);
        break;
    }
    default:
        m_keyKind = KeyOther;
        QTableWidgetItem::setData(ViewRoles::SortKey, value);
        break;
    }
}

// Rebuilds a QVariant of the held kind. An Int key narrows back from qint64, which setData filled
// from an int.
QVariant MyTableWidgetItem::heldSortKey() const
{
    switch (m_keyKind) {
    case KeyNull:
        return QVariant();
    case KeyString:
        return m_keyText;
    case KeyDouble:
        return m_keyNumber.real;
    case KeyInt:
        return int(m_keyNumber.integer);
    case KeyDate:
        return QDate::fromJulianDay(m_keyNumber.integer);
    default:
        return QTableWidgetItem::data(ViewRoles::SortKey);
    }
}

// Passing this item lets the copy constructor take over the held members.
QTableWidgetItem *MyTableWidgetItem::clone() const
{
    return new MyTableWidgetItem(dataFile(), *this);
}

// A held member shadows whatever the base class keeps for that role. Display and Edit both read
// m_text.
QVariant MyTableWidgetItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (m_held & HeldText)
            return m_text;
        break;
    case ViewRoles::Alignment:
        if (m_held & HeldAlignment)
            return int(m_alignment);
        break;
    case ViewRoles::SortKey:
        if (m_held & HeldSortKey)
            return heldSortKey();
        break;
    case ViewRoles::FieldId:
        if (m_held & HeldFieldId)
            return m_fieldId;
        break;
    case ViewRoles::RecordId:
        if (m_held & HeldRecordId)
            return m_recordId;
        break;
    default:
        break;
    }
    return QTableWidgetItem::data(role);
}

// EditRole folds into DisplayRole so that both share m_text. A sort key of any type is held. An
// alignment is held only as an Int from 0 to 0xFFFF, so it fits quint16: for example 0x81 (left,
// vertically centred).
void MyTableWidgetItem::setData(int role, const QVariant &value)
{
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    const int type = value.userType();
    switch (role) {
    case Qt::DisplayRole:
        if (type != QMetaType::QString)
            break;
        // Setting the same text again reports nothing, which spares a repaint and, while sorting
        // by this column, a row move.
        if ((m_held & HeldText) && m_text == value.toString())
            return;
        m_text = value.toString();
        m_held |= HeldText;
        reportChange(role);
        return;
    case ViewRoles::Alignment:
        if (type != QMetaType::Int || value.toInt() < 0 || value.toInt() > 0xFFFF)
            break;
        m_alignment = quint16(value.toInt());
        m_held |= HeldAlignment;
        reportChange(role);
        return;
    case ViewRoles::SortKey:
        holdSortKey(value);
        m_held |= HeldSortKey;
        reportChange(role);
        return;
    case ViewRoles::FieldId:
        if (type != QMetaType::QString)
            break;
        m_fieldId = value.toString();
        m_held |= HeldFieldId;
        reportChange(role);
        return;
    case ViewRoles::RecordId:
        if (type != QMetaType::Int)
            break;
        m_recordId = value.toInt();
        m_held |= HeldRecordId;
        reportChange(role);
        return;
    default:
        break;
    }
    // A value of another kind: the base class keeps it, and it takes over
    // from a held one.
    switch (role) {
    // Clearing the bit lets data() reach the base class's new value, which the older held value
    // would otherwise shadow. A SortKey value never arrives here.
    case Qt::DisplayRole:
        m_held &= ~HeldText;
        m_text.clear();
        break;
    case ViewRoles::Alignment:
        m_held &= ~HeldAlignment;
        break;
    case ViewRoles::FieldId:
        m_held &= ~HeldFieldId;
        m_fieldId.clear();
        break;
    case ViewRoles::RecordId:
        m_held &= ~HeldRecordId;
        break;
    default:
        break;
    }
    QTableWidgetItem::setData(role, value);
}

void MyTableWidgetItem::reportChange(int role)
{
    // What QTableWidgetItem::setData does for the roles it keeps itself: the
    // table repaints the cell and, while it sorts by this column, moves the row.
    QTableWidget *table = tableWidget();
    // An item outside a table, or one the table no longer places, has nothing to report.
    if (!table)
        return;
    const int row = table->row(this);
    const int column = table->column(this);
    if (row < 0 || column < 0)
        return;
    QAbstractItemModel *model = table->model();
    const QModelIndex index = model->index(row, column);
    emit model->dataChanged(index, index, QVector<int> { role });
}

// The first key's type decides how both keys convert. Example: an Int 2 against a String "10"
// compares 2 < 10 and gives true.
bool MyTableWidgetItem::lessThan(const QVariant &key, const QString &text, const QVariant &otherKey,
                                 const QString &otherText)
{
    if (!key.isValid())
        return text < otherText;
    switch (key.userType()) {
    case QMetaType::QString:
        return key.toString() < otherKey.toString();
    case QMetaType::Double:
        return key.toDouble() < otherKey.toDouble();
    case QMetaType::Int:
        return key.toInt() < otherKey.toInt();
    // Invalid dates come before valid ones, and two invalid dates compare as equal (false).
    case QMetaType::QDate: {
        const QDate mine = key.toDate();
        const QDate theirs = otherKey.toDate();
        if (!mine.isValid())
            return theirs.isValid();
        if (!theirs.isValid())
            return false;
        return mine < theirs;
    }
    case QMetaType::QStringList: {
        const QStringList mine = key.toStringList();
        const QStringList theirs = otherKey.toStringList();
        const QString first = mine.isEmpty() ? QString() : mine.constFirst();
        const QString otherFirst = theirs.isEmpty() ? QString() : theirs.constFirst();
        return first < otherFirst;
    }
    default:
        return text < otherText;
    }
}

bool MyTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    // Sorting 100,000 rows makes about two million comparisons: compare the
    // held keys in place when both items hold keys of the same kind.
    const auto *mine = dynamic_cast<const MyTableWidgetItem *>(&other);
    // The fast path needs both items to be MyTableWidgetItem, both to hold keys, and both keys to
    // be of one kind. Every other case uses the general path.
    if (mine && (m_held & HeldSortKey) && (mine->m_held & HeldSortKey)
        && m_keyKind == mine->m_keyKind) {
        switch (m_keyKind) {
        // A null key compares the held texts only when both items hold them. Otherwise it falls
        // through to the general path.
        case KeyNull:
            if ((m_held & HeldText) && (mine->m_held & HeldText))
                return m_text < mine->m_text;
            break;
        // m_keyText holds a list's first entry, or an empty text for an empty list, which matches
        // the list rule in lessThan.
        case KeyString:
        case KeyList:
            return m_keyText < mine->m_keyText;
        case KeyDouble:
            return m_keyNumber.real < mine->m_keyNumber.real;
        case KeyInt:
            return m_keyNumber.integer < mine->m_keyNumber.integer;
        // holdSortKey stored an invalid date as the Julian day of an invalid QDate, so comparing
        // with that value finds it. Invalid dates sort first, and two of them give false.
        case KeyDate: {
            const QDate invalid;
            const bool valid = m_keyNumber.integer != invalid.toJulianDay();
            const bool otherValid = mine->m_keyNumber.integer != invalid.toJulianDay();
            if (!valid)
                return otherValid;
            return otherValid && m_keyNumber.integer < mine->m_keyNumber.integer;
        }
        default:
            break;
        }
    }
    // The general path reads the sort key through data(), so a held key and a base-class key are
    // both found.
    return lessThan(data(ViewRoles::SortKey), text(), other.data(ViewRoles::SortKey), other.text());
}
