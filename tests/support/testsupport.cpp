#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace TestSupport {

KnHome::KnHome()
    : m_previous(qgetenv("KN_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("KN_HOME"))
{
    if (m_dir.isValid())
        qputenv("KN_HOME", QFile::encodeName(m_dir.path()));
    const QList<QPair<QByteArray, QByteArray>> dropbox = {
        { "KN_DROPBOX_API_URL", "http://127.0.0.1:1" },
        { "KN_DROPBOX_CONTENT_URL", "http://127.0.0.1:1" },
        { "KN_DROPBOX_WEB_URL", "http://127.0.0.1:1" },
        { "KN_DROPBOX_APP_KEY", "test-app-key" },
    };
    for (const auto &variable : dropbox) {
        m_saved.append({ variable.first, qgetenv(variable.first.constData()),
                         qEnvironmentVariableIsSet(variable.first.constData()) });
        qputenv(variable.first.constData(), variable.second);
    }
}

KnHome::~KnHome()
{
    for (const SavedVariable &saved : qAsConst(m_saved)) {
        if (saved.wasSet)
            qputenv(saved.name.constData(), saved.value);
        else
            qunsetenv(saved.name.constData());
    }
    if (m_hadPrevious)
        qputenv("KN_HOME", m_previous);
    else
        qunsetenv("KN_HOME");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void keepPastEngineFailure(const QString &text)
{
#if defined(__SANITIZE_ADDRESS__)
    if (!text.isEmpty())
        __lsan_ignore_object(text.constData());
#else
    Q_UNUSED(text)
#endif
}

} // namespace TestSupport
