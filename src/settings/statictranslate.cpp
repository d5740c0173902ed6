/*
 * Forwards the static translation calls to a single CTranslate that is created on first use and
 * shared by every caller.
 */
#include "statictranslate.h"

#include "ctranslate.h"

namespace {

CTranslate &globalTable()
{
    // A function-local static is built once, on the first call, whichever of the three functions
    // makes it.
    static CTranslate table;
    return table;
}

} // namespace

QString StaticTranslate::t(const QString &source)
{
    return globalTable().t(source);
}

QString StaticTranslate::tb(const QString &translated)
{
    return globalTable().tb(translated);
}

void StaticTranslate::setLang(const QString &path)
{
    globalTable().setLang(path);
}
