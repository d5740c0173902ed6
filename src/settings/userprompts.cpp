/*
 * Gives UserPrompts its default answers, which decline every question, and gives SilentPrompts
 * messages that go only to the log.
 */
#include "userprompts.h"
#include "settingslog.h"

#include <QDebug>

int SilentPrompts::showInfoMessageBox(const QString &title, const QString &text)
{
    // Info level lies below the category's default warning threshold, so these lines appear only
    // when logging rules turn them on.
    qCInfo(lcSettings).noquote() << title << ":" << text;
    return 0;
}

bool UserPrompts::offerRecoveredDatabase(const QString &, const QString &, const QDateTime &)
{
    return false;
}

bool UserPrompts::confirmOutsideImages(const QString &, const QStringList &)
{
    return false;
}

bool UserPrompts::confirm(const QString &, const QString &)
{
    return false;
}

bool SilentPrompts::offerRecoveredDatabase(const QString &path, const QString &copy,
                                           const QDateTime &written)
{
    // Logged as a warning, so the missing file shows up under the default logging rules.
    qCWarning(lcSettings).noquote() << "database file missing:" << path << "; a whole copy is"
                                    << copy << "written" << written.toString(Qt::ISODate);
    return false;
}
