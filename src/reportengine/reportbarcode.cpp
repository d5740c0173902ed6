/*
 * Keeps one installable picture function in a file-scope pointer. picture forwards to it, or
 * returns a null image when none is installed.
 */
#include "reportbarcode.h"

namespace ReportBarcode {

namespace {
PictureFunction installed = nullptr;
}

void setPictureFunction(PictureFunction function)
{
    installed = function;
}

QImage picture(const QString &text, int kind, const QColor &colour)
{
    return installed ? installed(text, kind, colour) : QImage();
}

} // namespace ReportBarcode
