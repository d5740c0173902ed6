#pragma once

#include <QString>

// The texts of the neutral ("Silver") style sheets, from which every other
// colour theme is recoloured.
namespace AppStyleSheets {

// The neutral sheet of a role (CAppStyle::Sheet). Image references are built
// from imagesPath, which ends in "/". Roles outside 0 to 17 give an empty text.
QString silverSheet(int role, const QString &imagesPath);

// Sheets that no theme changes.
QString linkButtonSheet();
QString progressBarSheet();

} // namespace AppStyleSheets
