#include "pieceengine.h"

#include "scriptwatchdog.h"
#include "weblog.h"

#include <QFile>
#include <QJSEngine>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QStringList>

namespace {

const char kBuilder[] = "(function (impl, methods, props, writable) {\n"
                        "  var o = {};\n"
                        "  methods.forEach(function (m) {\n"
                        "    o[m] = function () { return impl[m].apply(impl, arguments); };\n"
                        "  });\n"
                        "  props.forEach(function (p, i) {\n"
                        "    var d = { enumerable: true, get: function () { return impl[p]; } };\n"
                        "    if (writable[i]) d.set = function (v) { impl[p] = v; };\n"
                        "    Object.defineProperty(o, p, d);\n"
                        "  });\n"
                        "  return Object.freeze(o);\n"
                        "})";

QStringList ownMethods(const QMetaObject *meta)
{
    QStringList names;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.access() != QMetaMethod::Public
            || method.methodType() == QMetaMethod::Constructor)
            continue;
        const QString name = QString::fromLatin1(method.name());
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

} // namespace

PieceEngine::PieceEngine(QObject *api)
    : m_api(api)
{
    build();
}

PieceEngine::~PieceEngine() = default;

void PieceEngine::build()
{
    m_engine = std::make_unique<QJSEngine>();
    QQmlEngine::setObjectOwnership(m_api, QQmlEngine::CppOwnership);
    const QMetaObject *meta = m_api->metaObject();
    QStringList props;
    QJSValue writable = m_engine->newArray();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        writable.setProperty(quint32(props.size()), property.isWritable());
        props.append(QString::fromLatin1(property.name()));
    }
    QJSValue builder = m_engine->evaluate(QString::fromLatin1(kBuilder));
    const QJSValue proxy
        = builder.call({ m_engine->newQObject(m_api), m_engine->toScriptValue(ownMethods(meta)),
                         m_engine->toScriptValue(props), writable });
    if (proxy.isError())
        qCWarning(lcWeb) << "script interface not built:" << proxy.toString();
    m_engine->globalObject().setProperty(QStringLiteral("ROdozo"), proxy);
}

QStringList PieceEngine::interfaceNames() const
{
    QStringList names = ownMethods(m_api->metaObject());
    const QMetaObject *meta = m_api->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names.append(QString::fromLatin1(meta->property(i).name()));
    return names;
}

QJSValue PieceEngine::run(const QString &code, const QString &label, int limitMs, bool *failed)
{
    qCDebug(lcWeb).noquote() << "run" << label;
    // An error's text is read within the run's limit: a piece may throw an
    // object whose toString never ends.
    const ScriptResult result = ScriptWatchdog::forEngine(m_engine.get())
                                    ->runAndRead(code, limitMs, ScriptWatchdog::ReadNothing);
    const auto outcome = ScriptWatchdog::Outcome(result.outcome);
    if (outcome == ScriptWatchdog::Outcome::OutOfMemory) {
        qCWarning(lcWeb).noquote() << "Script error:" << label << "ran out of memory";
        build();
    } else if (result.isError) {
        qCDebug(lcWeb).noquote() << "Script error:" << label << result.text;
    }
    if (failed)
        *failed = result.isError;
    return result.value;
}

QJSValue PieceEngine::evaluateFile(const QString &path, int limitMs)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    else
        qCDebug(lcWeb) << "Error: script not open";
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return run(QString::fromLatin1(bytes), QStringLiteral("file ") + path, limitMs);
}
