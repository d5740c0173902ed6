#include "cdatafile.h"
#include "databaselog.h"

#include "oldlayoutstyle.h"

#include <QDebug>

#include <algorithm>
#include <limits>

// Preview layouts live in doc.layoutTemplates as text, one string per layout:
//   name & entries joined by "#" & template name
// and each entry is twelve items joined by "|" (see saveLayTemplList). Older
// databases kept one layout inside the field definitions; those become a
// layout named "Default" whose entries have four items (region, style word,
// field, order) until convertAndSyncLaySet expands them.

namespace {

using Header = QVector<CDataFile::sdtype>;

constexpr int regionItem = 0;
constexpr int styleItem = 1;
constexpr int fieldItem = 2;
constexpr int orderItem = 3;
constexpr int oldEntryItems = 4;
constexpr int minEntryItems = 11;

const QLatin1Char partSep('&');
const QLatin1Char entrySep('#');
const QLatin1Char itemSep('|');

const QLatin1String defaultTemplate("default");
const QLatin1String visibleWord("visible");
const QLatin1String hiddenWord("hidden");

const QLatin1String itemPreviewPrefix("item_preview[,]");
const QLatin1String previewSep("[,]");
const QLatin1String previewPartSep("[|]");
const QLatin1String previewDefault("default");

// Whether the text reads as a decimal integer the way QString::toInt reads
// it: surrounding white space is allowed, and a value beyond 32 bits is not
// a number (such an item is a field ID).
bool readDecimal(const QString &text, qint64 *value)
{
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}

// A 32-bit number item; 0 when it is not a number or does not fit.
qint32 readInt(const QString &text)
{
    qint64 value = 0;
    if (!readDecimal(text, &value) || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(value);
}

// The index of the field definition that a field item names by number, or
// -1 when the item is no number or the number is out of range.
int indexItem(const QString &item, const Header &header)
{
    qint64 value = 0;
    if (!readDecimal(item, &value) || value < 0 || value >= header.size())
        return -1;
    return int(value);
}

// Icon fields and type 12 are never shown in the preview.
bool isPreviewField(const CDataFile::sdtype &def)
{
    return def.type != CDataFile::TypeIcon && def.type != CDataFile::TypeUnnamed;
}

int previewFieldCount(const Header &header)
{
    return int(std::count_if(header.cbegin(), header.cend(), isPreviewField));
}

// The entries of a split layout string. A layout saved without entries has an
// empty entry part: it holds no entries, not one empty entry.
QStringList entriesOf(const QStringList &parts)
{
    if (parts.size() < 2 || parts.at(1).isEmpty())
        return {};
    return parts.at(1).split(entrySep);
}

QString colorItem(const QColor &color)
{
    return color.name().mid(1);
}

QString visibilityWord(bool visible)
{
    return visible ? QString(visibleWord) : QString(hiddenWord);
}

bool isDefaultLayoutString(const QString &text)
{
    const int sep = text.indexOf(partSep);
    return sep >= 0 && text.left(sep).toLower() == QLatin1String("default");
}

// Reads one entry of at least eleven items. False when the entry is to be
// skipped: its field number is out of range or its field is never shown.
bool readEntry(const QStringList &items, const Header &header, CDataFile::layoutField *field)
{
    const QString &fieldText = items.at(fieldItem);
    qint64 number = 0;
    int def = -1;
    if (readDecimal(fieldText, &number)) {
        if (number < 0 || number >= header.size())
            return false;
        def = int(number);
        field->fieldId = header.at(def).id;
    } else {
        field->fieldId = fieldText;
        def = CDataFile::indexByFieldID(&header, fieldText);
    }
    if (def >= 0 && !isPreviewField(header.at(def)))
        return false;

    field->region = readInt(items.at(regionItem));
    field->order = readInt(items.at(orderItem));
    field->titleColor = QColor(QString(QLatin1Char('#') + items.at(1)));
    field->valueColor = QColor(QString(QLatin1Char('#') + items.at(9)));
    field->titleFont.fromString(items.at(4));
    field->valueFont.fromString(items.at(5));
    field->titleVisible = items.at(6) != hiddenWord;
    field->valueVisible = items.at(7) != hiddenWord;
    field->separator = items.at(8);
    field->align = items.at(10);
    field->alignNameImage = items.size() > 11 ? items.at(11) : QStringLiteral("hide");
    return true;
}

// Reads one layout string. False, with layout partly filled, when the string
// has no entry part or an entry has fewer than eleven items.
bool readLayout(const QString &text, const Header &header, CDataFile::layoutType *layout)
{
    const QStringList parts = text.split(partSep);
    if (parts.size() < 2)
        return false;
    layout->name = parts.at(0);
    const QStringList entries = entriesOf(parts);
    for (const QString &entry : entries) {
        const QStringList items = entry.split(itemSep);
        if (items.size() < minEntryItems)
            return false;
        CDataFile::layoutField field;
        if (readEntry(items, header, &field))
            layout->fields.append(field);
    }
    layout->templateName = parts.size() > 2 ? parts.at(2) : QString(defaultTemplate);
    return true;
}

QString writeEntry(const CDataFile::layoutField &field)
{
    const QStringList items = {
        QString::number(field.region),
        colorItem(field.titleColor),
        field.fieldId,
        QString::number(field.order),
        field.titleFont.toString(),
        field.valueFont.toString(),
        visibilityWord(field.titleVisible),
        visibilityWord(field.valueVisible),
        field.separator,
        colorItem(field.valueColor),
        field.align,
        field.alignNameImage,
    };
    return items.join(itemSep);
}

QString writeLayout(const CDataFile::layoutType &layout)
{
    QStringList entries;
    entries.reserve(layout.fields.size());
    for (const CDataFile::layoutField &field : layout.fields)
        entries.append(writeEntry(field));
    return layout.name + partSep + entries.join(entrySep) + partSep + layout.templateName;
}

QString oldFormEntry(const CDataFile::sdtype &def, qint32 styleWord)
{
    return QString::number(def.layoutRegion) + itemSep + QString::number(styleWord) + itemSep
        + def.id + itemSep + QString::number(def.layoutOrder);
}

// Whether the entry's field item names field definition index (whose ID is id).
bool referencesField(const QStringList &items, int index, const QString &id)
{
    if (items.size() <= fieldItem)
        return false;
    const QString &item = items.at(fieldItem);
    qint64 number = 0;
    return item == id || (readDecimal(item, &number) && number == index);
}

bool referencesAnyPreviewField(const QStringList &items, const Header &header)
{
    for (int i = 0; i < header.size(); ++i) {
        if (isPreviewField(header.at(i)) && referencesField(items, i, header.at(i).id))
            return true;
    }
    return false;
}

// Adds an old-form entry for every shown field that no entry names, then
// drops the entries that name no shown field.
QStringList synchronisedEntries(const QStringList &entries, const Header &header)
{
    QVector<QStringList> split;
    split.reserve(entries.size() + header.size());
    for (const QString &entry : entries)
        split.append(entry.split(itemSep));

    for (int i = 0; i < header.size(); ++i) {
        const CDataFile::sdtype &def = header.at(i);
        if (!isPreviewField(def))
            continue;
        const bool referenced
            = std::any_of(split.cbegin(), split.cend(), [&](const QStringList &items) {
                  return referencesField(items, i, def.id);
              });
        if (!referenced)
            split.append(oldFormEntry(def, 0).split(itemSep));
    }

    QStringList kept;
    for (const QStringList &items : qAsConst(split)) {
        if (!header.isEmpty() && referencesAnyPreviewField(items, header))
            kept.append(items.join(itemSep));
    }
    return kept;
}

// Turns a field number into the field's ID; false when there was none.
bool replaceIndexById(QStringList &items, const Header &header)
{
    if (items.size() <= fieldItem)
        return false;
    const int def = indexItem(items.at(fieldItem), header);
    if (def < 0)
        return false;
    items[fieldItem] = header.at(def).id;
    return true;
}

// The style word is written signed; a word with bit 31 set reads negative.
quint32 styleWordOf(const QString &text)
{
    qint64 value = 0;
    return readDecimal(text, &value) ? quint32(value) : 0u;
}

// Brings one entry to the current twelve-item form.
QString convertEntry(const QString &entry, const Header &header)
{
    QStringList items = entry.split(itemSep);
    if (items.size() != oldEntryItems)
        return replaceIndexById(items, header) ? items.join(itemSep) : entry;

    const OldLayoutStyle style
        = OldLayoutStyle::decode(items.at(regionItem), styleWordOf(items.at(styleItem)));
    items[regionItem] = style.region;
    items[styleItem] = colorItem(style.color);
    replaceIndexById(items, header);
    items << style.titleFont.toString() << style.valueFont.toString()
          << visibilityWord(style.titleVisible) << visibilityWord(style.valueVisible)
          << style.separator << colorItem(style.color) << QStringLiteral("none")
          << QStringLiteral("hide");
    return items.join(itemSep);
}

QString convertAndSyncLayout(const QString &text, const Header &header, bool force)
{
    const QStringList parts = text.split(partSep);
    if (parts.size() < 2)
        return text;
    QStringList entries = entriesOf(parts);
    if (force || entries.size() != previewFieldCount(header))
        entries = synchronisedEntries(entries, header);
    for (QString &entry : entries)
        entry = convertEntry(entry, header);
    QString result = parts.at(0) + partSep + entries.join(entrySep);
    if (parts.size() > 2)
        result += partSep + parts.at(2);
    return result;
}

// A damaged layout string keeps its name and the entries that can still be
// read or converted; the others are dropped. False when nothing can be kept.
bool repairLayout(const QString &text, QString *repaired)
{
    const QStringList parts = text.split(partSep);
    if (parts.size() < 2)
        return false;
    const QStringList entries = entriesOf(parts);
    QStringList kept;
    for (const QString &entry : entries) {
        const int items = entry.count(itemSep) + 1;
        if (items == oldEntryItems || items >= minEntryItems)
            kept.append(entry);
    }
    if (kept.size() == entries.size()) {
        *repaired = text;
        return true;
    }
    qCWarning(lcDatabase) << "Preview layout" << parts.at(0) << "lost"
                          << entries.size() - kept.size() << "damaged entries";
    *repaired = parts.at(0) + partSep + kept.join(entrySep);
    if (parts.size() > 2)
        *repaired += partSep + parts.at(2);
    return true;
}

QString itemPreviewKey(const QString &layoutName, const QString &templateName,
                       const QString &regionKey)
{
    return itemPreviewPrefix + layoutName + previewSep + templateName + previewSep + regionKey;
}

// Piece 0 (width) or 1 (colour) of a stored item-preview value.
QString itemPreviewPiece(const QString &value, int piece, bool raw)
{
    if (value.isEmpty())
        return previewDefault;
    const QStringList parts = value.split(previewPartSep);
    if (parts.size() <= piece || parts.size() < 2)
        return previewDefault;
    const QStringList pieces = parts.at(piece).split(previewSep);
    if (pieces.size() < 2)
        return previewDefault;
    if (!raw && pieces.at(1) == QLatin1String("true"))
        return previewDefault;
    return pieces.at(0);
}

QString flagWord(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

bool CDataFile::loadLayTemplList(CDataFile *df, QList<layoutType> *list)
{
    if (!list) {
        qCWarning(lcDatabase) << "ERR 211201 list == NULL";
        return false;
    }
    list->clear();
    if (!df) {
        qCWarning(lcDatabase) << "ERR 211202 df == NULL";
        return false;
    }
    // One damaged layout must not hide the others; the caller repairs it
    // (convertOldLaySet) and loads again.
    bool all = true;
    for (const QString &text : qAsConst(df->doc.layoutTemplates)) {
        layoutType layout;
        if (readLayout(text, df->doc.docHeader, &layout)) {
            list->append(layout);
        } else {
            qCWarning(lcDatabase) << "Preview layout" << text.section(partSep, 0, 0)
                                  << "cannot be read";
            all = false;
        }
    }
    return all;
}

void CDataFile::saveLayTemplList(CDataFile *df, const QList<layoutType> *list)
{
    if (!df || !list) {
        qCWarning(lcDatabase) << "ERR 211203 df == NULL || list == NULL";
        return;
    }
    df->doc.layoutTemplates.clear();
    for (const layoutType &layout : *list)
        df->doc.layoutTemplates.append(writeLayout(layout));
}

void CDataFile::checkOldSetLay()
{
    const QStringList &strings = doc.layoutTemplates;
    if (std::none_of(strings.cbegin(), strings.cend(), isDefaultLayoutString))
        convertOldLaySet();
    convertAndSyncLaySet(false);
}

void CDataFile::convertOldLaySet()
{
    // The user's own layouts survive: damaged ones are repaired or dropped
    // one by one, and "Default" is rebuilt from the old per-field settings
    // only when there is no usable one.
    QStringList kept;
    bool hasDefault = false;
    for (const QString &text : qAsConst(doc.layoutTemplates)) {
        QString repaired;
        if (!repairLayout(text, &repaired)) {
            qCWarning(lcDatabase) << "Preview layout" << text << "dropped: it cannot be read";
            continue;
        }
        hasDefault = hasDefault || isDefaultLayoutString(repaired);
        kept.append(repaired);
    }
    if (!hasDefault) {
        QStringList entries;
        entries.reserve(doc.docHeader.size());
        for (const sdtype &def : qAsConst(doc.docHeader))
            entries.append(oldFormEntry(def, def.layoutStyle));
        kept.prepend(QStringLiteral("Default&") + entries.join(entrySep));
    }
    doc.layoutTemplates = kept;
}

void CDataFile::convertAndSyncLaySet(bool force)
{
    for (QString &text : doc.layoutTemplates)
        text = convertAndSyncLayout(text, doc.docHeader, force);
}

QString CDataFile::getDataItemPreview(QMap<QString, QString> *map, const QString &layoutName,
                                      const QString &templateName, const QString &regionKey)
{
    if (!map) {
        qCWarning(lcDatabase) << "ERR 211204 map == NULL";
        return QString();
    }
    return map->value(itemPreviewKey(layoutName, templateName, regionKey));
}

void CDataFile::setDataItemPreview(QMap<QString, QString> *map, const QString &layoutName,
                                   const QString &templateName, const QString &regionKey,
                                   bool widthAuto, bool colorAuto, const QString &color,
                                   const QString &width)
{
    if (!map) {
        qCWarning(lcDatabase) << "ERR 211205 map == NULL";
        return;
    }
    const QString storedColor = color == previewDefault ? QStringLiteral("#000000") : color;
    const QString storedWidth = width == previewDefault ? QStringLiteral("100") : width;
    map->insert(itemPreviewKey(layoutName, templateName, regionKey),
                storedWidth + previewSep + flagWord(widthAuto) + previewPartSep + storedColor
                    + previewSep + flagWord(colorAuto));
}

void CDataFile::removeDataItemPreview(QMap<QString, QString> *map, const QString &layoutName)
{
    if (!map) {
        qCWarning(lcDatabase) << "ERR 211206 map == NULL";
        return;
    }
    const QString prefix = itemPreviewPrefix + layoutName + previewSep;
    auto it = map->lowerBound(prefix);
    while (it != map->end() && it.key().startsWith(prefix))
        it = map->erase(it);
}

QString CDataFile::getDataItemPreviewWidth(const QString &value, bool raw)
{
    return itemPreviewPiece(value, 0, raw);
}

QString CDataFile::getDataItemPreviewColor(const QString &value, bool raw)
{
    return itemPreviewPiece(value, 1, raw);
}
