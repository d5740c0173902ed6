#include "dialogprompts.h"

#include "cinfodlgwin.h"
#include "statictranslate.h"

#include <QDir>
#include <QFileDialog>
#include <QLocale>

DialogPrompts::DialogPrompts(CAppSettings *settings, QWidget *window)
    : m_settings(settings)
    , m_window(window)
    , m_progress(window)
{
}

int DialogPrompts::showInfoMessageBox(const QString &title, const QString &text)
{
    return CInfoDlgWin::showInfoMessageBox(title, text, m_settings, m_window.data());
}

QString DialogPrompts::chooseFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(m_window.data(), title, startFolder,
                                             QFileDialog::ShowDirsOnly
                                                 | QFileDialog::DontResolveSymlinks);
}

bool DialogPrompts::offerRecoveredDatabase(const QString &path, const QString &copy,
                                           const QDateTime &written)
{
    const QString text = StaticTranslate::t(QStringLiteral("The database file is missing:"))
        + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n')
        + StaticTranslate::t(QStringLiteral("A complete copy was found, saved on"))
        + QLatin1Char(' ') + QLocale().toString(written, QLocale::ShortFormat)
        + QLatin1String(".\n") + StaticTranslate::t(QStringLiteral("Open the copy?"));
    Q_UNUSED(copy)
    return CInfoDlgWin::showAskMessageBox(StaticTranslate::t(QStringLiteral("Question")), text,
                                          m_settings, m_window.data())
        == 0;
}
