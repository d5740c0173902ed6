/*
 * Loads the icon font file once into the application font database and caches its family name.
 * text, getFont and getFontName all read that cache, and text reloads on demand.
 */
#include "iconengine.h"

#include "knpaths.h"
#include "widgetslog.h"

#include <QFile>
#include <QFontDatabase>

namespace {
// An empty name means "not loaded", so every later text() call retries the load.
QString g_familyName;

bool loadFont()
{
    // Cleared before the attempt, so a failed load leaves the name empty rather than stale.
    g_familyName.clear();
    const QString path = IconEngine::fontFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcWidgets) << "Font awesome font could not be loaded!  " << path;
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    // A failed add gives a font id whose family list is empty, which is reported as failure.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return false;
    g_familyName = families.first();
    return true;
}
} // namespace

QString IconEngine::fontFilePath()
{
    return KnPaths::resourceFolder() + QStringLiteral("/fonts/fontawesome-4.7.0.ttf");
}

QString IconEngine::text(IconAweasome code, bool reload)
{
    if (reload)
        g_familyName.clear();
    if (g_familyName.isEmpty() && !loadFont())
        return QString();
    if (code < 0)
        return QString();
    const uint ucs4 = uint(code);
    // Example: IconCheck (0xf00c) becomes a one-character string holding that code point.
    return QString::fromUcs4(&ucs4, 1);
}

QFont IconEngine::getFont(bool reload)
{
    if (reload || g_familyName.isEmpty())
        text(IconAddressBook, reload);
    QFont font(g_familyName);
    font.setItalic(false);
    return font;
}

QString IconEngine::getFontName()
{
    return g_familyName;
}
