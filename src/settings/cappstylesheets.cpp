#include "cappstylesheets.h"

namespace AppStyleSheets {

QString silverSheet(int, const QString &)
{
    return QString();
}

QString linkButtonSheet()
{
    return QString();
}

QString progressBarSheet()
{
    return QString();
}

} // namespace AppStyleSheets
