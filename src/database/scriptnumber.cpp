#include "scriptnumber.h"

#include "scriptwatchdog.h"

#include <cmath>
#include <limits>

namespace ScriptNumber {

bool textReadsAsFloat(const QString &text)
{
    bool ok = false;
    text.toFloat(&ok);
    return ok;
}

bool resultReadsAsFloat(const ScriptResult &result, QString *text)
{
    if (!result.isError && result.value.isNumber()) {
        const double number = result.value.toNumber();
        // As QString::toFloat decides: finite, within float's range and not
        // lost to underflow. Every JavaScript number text is a C-locale
        // number.
        if (std::isfinite(number) && std::fabs(number) <= std::numeric_limits<float>::max()
            && (number == 0 || float(number) != 0))
            return true;
    }
    *text = result.textForm();
    return text->isEmpty() || textReadsAsFloat(*text);
}

QJSValue textOrNumber(const QString &text, QJSEngine *engine)
{
    bool ok = false;
    const float number = text.toFloat(&ok);
    return ok ? engine->toScriptValue(double(number)) : engine->toScriptValue(text);
}

} // namespace ScriptNumber
