/*
 * Keeps the mapping from parser outputs to data-file fields as one settings string: entries joined
 * by "[#]", each written as "type[,]name[,]idName". prepare reads the stored mapping, merges it
 * with the outputs on offer, and then hides the entries that the selected script does not set.
 * normalised clears any field id that the data file's header cannot take for that output's type.
 */
#include "parsermapping.h"

#include "cdatafile.h"
#include "dbfolderpaths.h"
#include "script.h"

namespace ParserMapping {

namespace {

const QString kEntrySeparator = QStringLiteral("[#]");
const QString kPartSeparator = QStringLiteral("[,]");
const QString kNewScript = QStringLiteral("NEW_SCRIPT");

// isHide keeps its default here; prepare sets it later.
parserField mappingOutput(const char *name, int type, const char *idName)
{
    parserField field;
    field.type = type;
    field.name = QString::fromUtf8(name);
    field.idName = QString::fromUtf8(idName);
    return field;
}

} // namespace

QString settingKey()
{
    return QStringLiteral("parserSetting");
}

QString updaterSettingKey()
{
    return QStringLiteral("parserUpdaterSetting");
}

QString sourceNameKey()
{
    return QStringLiteral("parsersName");
}

const QList<parserField> &defaultOutputs()
{
    // merge compares the stored entries with this list position by position, so reordering it
    // makes every stored mapping go through the slow merge. "Face value" and "Denomination" both
    // carry the id "denom", with types 2 and 0.
    static const QList<parserField> outputs {
        mappingOutput("Title", 2, "title"),
        mappingOutput("Image", 3, "images"),
        mappingOutput("Description", 2, "descr"),
        mappingOutput("Country", 2, "country"),
        mappingOutput("Code", 2, "id"),
        mappingOutput("Year", 0, "year"),
        mappingOutput("Series", 2, "series"),
        mappingOutput("Format", 2, "format"),
        mappingOutput("Perforations", 0, "perfs"),
        mappingOutput("Size", 2, "size"),
        mappingOutput("Denomination", 0, "denom"),
        mappingOutput("Color", 2, "color"),
        mappingOutput("Emission", 2, "emission"),
        mappingOutput("Printing", 2, "printing"),
        mappingOutput("Face value", 2, "denom"),
        mappingOutput("Print run", 2, "printrun"),
        mappingOutput("Links", 2, "links"),
    };
    return outputs;
}

QVector<int> offeredFieldTypes(int outputType)
{
    // Only output types 0, 2 and 3 accept any field type. For any other type, offers is false, and
    // normalised clears that entry's id.
    switch (outputType) {
    case 0:
        return { 0, 1, 2, 3, 4, 7, 10, 13 };
    case 2:
        return { 2, 3, 4, 7, 13 };
    case 3:
        return { 6 };
    default:
        return {};
    }
}

bool offers(int outputType, int fieldType)
{
    return offeredFieldTypes(outputType).contains(fieldType);
}

const QStringList &setterNames()
{
    static const QStringList names {
        "Format",       "Rating",       "Authors",
        "Pages",        "Publisher",    "Edition",
        "Year",         "Date",         "Language",
        "ISBN / ID",    "Description",  "Price",
        "Country",      "Weight",       "Size",
        "Code",         "Series",       "Perforations",
        "Denomination", "Color",        "Emission",
        "Printing",     "Print run",    "Face value",
        "Themes",       "Issued on",    "Last issue date",
        "Distribution", "Composition",  "Mintage",
        "Subject",      "Edge Variety", "Composition Details",
        "Variants",     "Usage",        "Use",
        "Parts",        "Minifigures",  "Location",
        "Artist",       "Subtype",      "Type",
        "Rarity",       "Set",          "Game",
        "Number",       "Company",      "Manufacturer",
        "Brand",        "Beverage",     "Product Line",
    };
    return names;
}

QString callText(const QString &outputName)
{
    static const QMap<QString, QString> exceptions {
        { QStringLiteral("Authors"), QStringLiteral("ROdozo.setAddAuthor") },
        { QStringLiteral("Language"), QStringLiteral("ROdozo.setLang") },
        { QStringLiteral("ISBN / ID"), QStringLiteral("ROdozo.setIsbn") },
        { QStringLiteral("Description"), QStringLiteral("ROdozo.setDescr") },
        { QStringLiteral("Composition"), QStringLiteral("ROdozo.setCompositions") },
    };
    // A name outside setterNames, such as "Title", gets no call text, and applyVisibility would
    // hide it unless it is forced visible.
    if (!setterNames().contains(outputName))
        return QString();
    const auto exception = exceptions.constFind(outputName);
    if (exception != exceptions.cend())
        return exception.value();
    // The name's words are capitalised and joined. For example, "Print run" gives "PrintRun",
    // which becomes "ROdozo.setPrintRun", and "Face value" gives "ROdozo.setFaceValue".
    QString joined;
    for (const QString &word : outputName.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        joined += word.left(1).toUpper() + word.mid(1);
    return QStringLiteral("ROdozo.set") + joined;
}

QList<parserField> readMapping(const QString &stored)
{
    QList<parserField> entries;
    if (stored.isEmpty())
        return entries;
    for (const QString &piece : stored.split(kEntrySeparator, Qt::KeepEmptyParts)) {
        const QStringList parts = piece.split(kPartSeparator, Qt::KeepEmptyParts);
        // A piece without exactly three parts is dropped. A type that is not a number reads as 0.
        // For example, "2[,]Title[,]title" gives type 2, name "Title" and id "title".
        if (parts.size() != 3)
            continue;
        parserField field;
        field.type = parts.at(0).toInt();
        field.name = parts.at(1);
        field.idName = parts.at(2);
        entries.append(field);
    }
    return entries;
}

QString writeMapping(const QList<parserField> &entries)
{
    QStringList pieces;
    pieces.reserve(entries.size());
    // isHide is not stored; it is recomputed from the selection each time.
    for (const parserField &field : entries)
        pieces.append(QString::number(field.type) + kPartSeparator + field.name + kPartSeparator
                      + field.idName);
    return pieces.join(kEntrySeparator);
}

SourceName readSourceName(const QString &stored)
{
    SourceName source;
    const QStringList parts = stored.split(kEntrySeparator, Qt::KeepEmptyParts);
    // With three parts, the first part is ignored. With two parts (the older form), the category
    // is part 0 less its first 8 characters and its last one. Any other count leaves valid false.
    if (parts.size() == 3) {
        source.valid = true;
        source.category = parts.at(1);
        source.language = parts.at(2);
    } else if (parts.size() == 2) {
        source.valid = true;
        source.olderForm = true;
        source.category = parts.at(0).mid(8);
        source.category.chop(1);
        source.language = parts.at(1);
    }
    return source;
}

QString mappingKey(bool updater)
{
    return updater ? updaterSettingKey() : settingKey();
}

QList<parserField> storedEntries(QMap<QString, QString> &props, bool updater)
{
    const QString key = mappingKey(updater);
    // An empty updater mapping takes the main mapping, and that copy is written into props under
    // the updater key.
    if (updater && props.value(key).isEmpty())
        props.insert(key, props.value(settingKey()));
    return readMapping(props.value(key));
}

QList<parserField> merge(QList<parserField> stored, const QList<parserField> &offered)
{
    // When every position holds the same type and name as the offered list, the stored list is
    // returned unchanged, keeping its ids.
    if (!stored.isEmpty() && stored.size() == offered.size()) {
        bool same = true;
        for (int k = 0; k < offered.size() && same; ++k)
            same = stored.at(k).type == offered.at(k).type
                && stored.at(k).name == offered.at(k).name;
        if (same)
            return stored;
    }
    // Example: stored [Title/2, Year/2] and offered [Title/2, Image/3, Year/0]. Title is found;
    // Image is inserted at 1; the stored Year/2 has another type and is removed; Year/0 is then
    // appended. The result is [Title, Image, Year/0]. Stored names that are not offered stay.
    for (int k = 0; k < offered.size(); ++k) {
        const parserField &output = offered.at(k);
        bool found = false;
        for (int s = 0; s < stored.size();) {
            if (stored.at(s).name != output.name) {
                ++s;
                continue;
            }
            if (stored.at(s).type != output.type || found) {
                // Another type: the offered output replaces it. A second
                // entry of the same output goes too.
                stored.removeAt(s);
                continue;
            }
            found = true;
            ++s;
        }
        if (!found) {
            if (k < stored.size())
                stored.insert(k, output);
            else
                stored.append(output);
        }
    }
    return stored;
}

void applyVisibility(QList<parserField> &entries, const QString &selection)
{
    if (selection.isEmpty())
        return;
    // A NEW_SCRIPT selection lists output names between semicolons. Otherwise, the selection is
    // searched for each output's setter call text.
    const bool newScript = selection.contains(kNewScript);
    for (parserField &field : entries) {
        QString call;
        if (newScript) {
            if (selection.contains(QLatin1Char(';') + field.name + QLatin1Char(';')))
                call = field.name;
        } else {
            call = callText(field.name);
        }
        // Title, Image and Links always stay visible, whatever the selection holds.
        field.isHide = call.isEmpty() || !selection.contains(call);
        if (field.name == QLatin1String("Links") || field.name == QLatin1String("Image")
            || field.name == QLatin1String("Title"))
            field.isHide = false;
        // The input entries are forced visible only for selections without NEW_SCRIPT.
        if (!newScript
            && (field.name == QLatin1String("Input Code")
                || field.name == QLatin1String("Input Title")))
            field.isHide = false;
    }
}

QList<parserField> normalised(const QList<parserField> &entries, const CDataFile *data)
{
    QList<parserField> result = entries;
    for (parserField &field : result) {
        bool fits = false;
        // An id survives only when some header definition has the same id and a type that the
        // output's type offers. With null data, every id is cleared.
        if (data && !field.idName.isEmpty()) {
            for (const CDataFile::sdtype &definition : data->doc.docHeader) {
                if (definition.id == field.idName && offers(field.type, definition.type)) {
                    fits = true;
                    break;
                }
            }
        }
        if (!fits)
            field.idName.clear();
    }
    return result;
}

QString getIdField(const QList<parserField> &entries, const QString &name)
{
    for (const parserField &field : entries) {
        if (field.name == name)
            return field.idName;
    }
    return QString();
}

QList<parserField> offeredOutputs(const QString &selection, const QString &localDataPath)
{
    // A NEW_SCRIPT selection takes its outputs from the parser in the local add-on folder. A
    // parser with no sections offers nothing.
    if (!selection.contains(kNewScript))
        return defaultOutputs();
    Script host(nullptr);
    const scriptStruct parser = Script::loadParsers(DbFolderPaths::localAddOnFolder(localDataPath));
    if (parser.sections.isEmpty())
        return {};
    host.setScript(parser);
    return host.getFieldSetTmp();
}

QList<parserField> prepare(QMap<QString, QString> &props, const QString &selection, bool updater,
                           const QList<parserField> &offered)
{
    QList<parserField> entries = merge(storedEntries(props, updater), offered);
    // All flags are reset first, because applyVisibility returns without touching them when the
    // selection is empty, so every entry is then shown.
    for (parserField &field : entries)
        field.isHide = false;
    applyVisibility(entries, selection);
    return entries;
}

} // namespace ParserMapping
