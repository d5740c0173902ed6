#pragma once

#include "scriptstruct.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

class CDataFile;

// The field mapping of parser outputs to the fields of a database, as pure
// logic: which output feeds which field, how the mapping is stored in the
// database's property map, how the outputs a parser offers merge into it,
// and which rows the parser settings show. Needs no widget.
namespace ParserMapping {

// Property-map keys.
QString settingKey(); // "parserSetting"
QString updaterSettingKey(); // "parserUpdaterSetting"
QString sourceNameKey(); // "parsersName"

// The 17 default outputs, in order, each with its default field.
const QList<parserField> &defaultOutputs();
// The database field types an output type offers (empty for none).
QVector<int> offeredFieldTypes(int outputType);
bool offers(int outputType, int fieldType);

// The 51 output names that scripts fill with a setter call.
const QStringList &setterNames();
// "ROdozo.set" + the name capitalised and joined ("Print run" gives
// "ROdozo.setPrintRun"), with five exceptions; "" for a name without a
// setter call.
QString callText(const QString &outputName);

// Stored form: entries joined by "[#]", each "type[,]name[,]idName". Only
// pieces of exactly three parts count; a type that is not a number is 0.
QList<parserField> readMapping(const QString &stored);
// Entries in order, "None" (an empty idName) as an empty third part.
QString writeMapping(const QList<parserField> &entries);

// "parsersName": "parser[#]category[#]localisation", or the older
// "parser-ish[#]localisation" form, whose category is the first part
// without its first eight characters and its last character.
struct SourceName
{
    bool valid = false;
    bool olderForm = false;
    QString category;
    QString language;
};
SourceName readSourceName(const QString &stored);

// The key of the mapping in use and its stored entries; with the updater
// flag an empty "parserUpdaterSetting" is first set to a copy of
// "parserSetting".
QString mappingKey(bool updater);
QList<parserField> storedEntries(QMap<QString, QString> &props, bool updater);

// The stored entries with the offered outputs merged in: unchanged when they
// match the offered ones position by position; otherwise an offered output
// of another type replaces a stored one, a stored one of the same type stays
// with its field (a later duplicate is removed), and a missing one is
// inserted at its position. Entries the offer does not name stay.
QList<parserField> merge(QList<parserField> stored, const QList<parserField> &offered);

// Hides the entries the selection text does not deliver; an empty text
// leaves every entry shown.
void applyVisibility(QList<parserField> &entries, const QString &selection);

// The entries as the database can hold them: an idName is kept only when the
// database has a field of that identifier whose type the output offers
// (the first such field in template order), else it becomes empty.
QList<parserField> normalised(const QList<parserField> &entries, const CDataFile *data);

// The idName of the first entry named name; a null text when none is.
QString getIdField(const QList<parserField> &entries, const QString &name);

// The outputs offered for a selection text: the defaults, or for a
// "NEW_SCRIPT" text what the local parser's script declares (none when
// there is no local parser).
QList<parserField> offeredOutputs(const QString &selection, const QString &localDataPath);

// The whole preparation of the parser settings: stored entries, offered
// outputs merged in, visibility. offered, when given, is used in place of
// reading the outputs again.
QList<parserField> prepare(QMap<QString, QString> &props, const QString &selection, bool updater,
                           const QList<parserField> &offered);

} // namespace ParserMapping
