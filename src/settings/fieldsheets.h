#pragma once

#include "cappstyle.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Sheet texts of the entry form's editors, for widgets that must get their
// whole sheet in one step: each sheet given to a polished widget restyles it
// and all its children.
namespace FieldSheets {

// The sheet CAppStyle::setWidgetStyle gives a widget of that kind; a null
// string for kind 3 (the widget keeps its own) or without a style.
QString widgetSheet(const CAppStyle *style, WidgetType type);

// sheet with its "/*STYLE_MOD*/" marker replaced by the field's "Edit/..."
// font and colour, as CAppStyle::genStyleToItem gives an editor.
QString editorSheet(QString sheet, const QMap<QString, QString> &fieldStyle, double scale);

// sheet without the rules that can style none of a widget's parts: a rule
// goes when the subject of every one of its selectors (the type of its last
// compound selector) is one of absentTypes. Qt parses a widget's whole sheet
// each time the widget is polished, so a widget that never holds, say, a
// push button does not need the button rules of the sheet of its kind.
// Anything else, comments included, stays as written; a sheet whose braces
// do not pair is returned unchanged.
QString withoutRulesFor(const QString &sheet, const QStringList &absentTypes);

} // namespace FieldSheets
