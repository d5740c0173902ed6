/*
 * Implements the UserPrompts interface with the program's widgets. Messages and yes/no questions
 * go through CInfoDlgWin, folder choice goes through ReadableFileDialog, and progress goes through
 * one ProgressDialogSink owned for the object's lifetime. Each question returns true only when the
 * box returns 0. The parent window is held in a QPointer, so a destroyed window gives the boxes a
 * null parent.
 */
#include "dialogprompts.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlgwin.h"
#include "readablefiledialog.h"
#include "statictranslate.h"
#include "userwait.h"

#include <QDir>
#include <QFileDialog>
#include <QLocale>

// The progress sink is parented to the same window as the boxes.
DialogPrompts::DialogPrompts(CAppSettings *settings, QWidget *window)
    : m_settings(settings)
    , m_window(window)
    , m_progress(window)
{
    // The program's progress boxes share the style's progress-bar sheet.
    if (settings && settings->style)
        m_progress.setStyleSheet(settings->style->progressBarSheet);
}

int DialogPrompts::showInfoMessageBox(const QString &title, const QString &text)
{
    // The box's return code is passed back unchanged to the caller.
    return CInfoDlgWin::showInfoMessageBox(title, text, m_settings, m_window.data());
}

QString DialogPrompts::chooseFolder(const QString &title, const QString &startFolder)
{
    // The boxes wait for the user in their own exec(); the folder dialog here.
    const UserWait wait;
    return ReadableFileDialog::getExistingDirectory(m_window.data(), title, startFolder,
                                             QFileDialog::ShowDirsOnly
                                                 | QFileDialog::DontResolveSymlinks);
}

bool DialogPrompts::offerRecoveredDatabase(const QString &path, const QString &copy,
                                           const QDateTime &written)
{
    // The path uses the platform's separators, and the save time uses the current locale's short
    // date and time format.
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

bool DialogPrompts::confirmOutsideImages(const QString &folder, const QStringList &paths)
{
    // A few names are enough to recognise the pictures; the count says the rest.
    constexpr int shown = 5;
    QStringList names;
    // Example: eight paths list the first five names, then "...", then "Pictures found: 8".
    for (int i = 0; i < paths.size() && i < shown; ++i)
        names.append(QDir::toNativeSeparators(paths.at(i)));
    if (paths.size() > shown)
        names.append(QStringLiteral("..."));
    const QString text
        = StaticTranslate::t(QStringLiteral("The file names pictures outside its folder:"))
        + QLatin1Char('\n') + QDir::toNativeSeparators(folder) + QLatin1Char('\n')
        + names.join(QLatin1Char('\n')) + QLatin1Char('\n')
        + StaticTranslate::t(QStringLiteral("Pictures found:")) + QLatin1Char(' ')
        + QString::number(paths.size()) + QLatin1Char('\n')
        + StaticTranslate::t(QStringLiteral("Import these pictures too?"));
    return CInfoDlgWin::showAskMessageBox(StaticTranslate::t(QStringLiteral("Question")), text,
                                          m_settings, m_window.data())
        == 0;
}

bool DialogPrompts::confirm(const QString &title, const QString &text)
{
    // Same convention as the other questions: a box result of 0 counts as yes.
    return CInfoDlgWin::showAskMessageBox(title, text, m_settings, m_window.data()) == 0;
}
