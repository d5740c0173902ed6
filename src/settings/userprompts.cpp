#include "userprompts.h"
#include "settingslog.h"

#include <QDebug>

int SilentPrompts::showInfoMessageBox(const QString &title, const QString &text)
{
    qCInfo(lcSettings).noquote() << title << ":" << text;
    return 0;
}
