#pragma once

#include "cappstyle.h"

#include <QMap>
#include <QString>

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

} // namespace FieldSheets
