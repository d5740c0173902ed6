#include "userprompts.h"

#include <QDebug>

int SilentPrompts::showInfoMessageBox(const QString &title, const QString &text)
{
    qInfo().noquote() << title << ":" << text;
    return 0;
}
