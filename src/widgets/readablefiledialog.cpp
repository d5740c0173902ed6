/*
 * Shows a QFileDialog that has no parent widget and blocks the whole application, and links it to
 * the caller's window as a transient parent centred over that window. Each public function picks a
 * file mode and an accept mode and passes everything else through run(). The single-name forms
 * then take the first selected path. Any rejected dialog gives an empty list.
 */
#include "readablefiledialog.h"

#include "dialoghostwindow.h"
#include "userwaitdialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace ReadableFileDialog {
namespace {

QStringList run(QWidget *parent, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                const QString &caption, const QString &folder, const QString &filter,
                QFileDialog::Options options)
{
    // No parent: the parent's style sheet would reach the dialog's widgets.
    QFileDialog dialog(nullptr, caption, folder, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    dialog.setOptions(options);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (parent) {
        QWidget *owner = parent->window();
        dialog.winId(); // makes the window handle that takes the owner
        // Without both window handles no transient parent is set, and the dialog stays
        // application-modal anyway.
        if (dialog.windowHandle() && owner->windowHandle())
            dialog.windowHandle()->setTransientParent(owner->windowHandle());
        // The owner's screen if it has one, else the primary screen. With neither, an empty
        // desktop rectangle goes to centredPosition.
        QScreen *screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        const QRect desktop = screen ? screen->availableGeometry() : QRect();
        dialog.move(DialogHostWindow::centredPosition(owner->geometry(), dialog.size(), desktop));
    }
    // Every answer but Accepted, whether rejected or closed, gives an empty list.
    if (UserWaitDialog::execStock(&dialog) != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

QString first(const QStringList &files)
{
    // No selection gives an empty string, which is the cancelled answer of the single-name
    // functions.
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter, QFileDialog::Options options)
{
    return first(run(parent, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, caption, folder,
                     filter, options));
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &folder,
                             const QString &filter, QFileDialog::Options options)
{
    return run(parent, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, caption, folder,
               filter, options);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter, QFileDialog::Options options)
{
    // AnyFile accepts a name that does not exist yet.
    return first(run(parent, QFileDialog::AnyFile, QFileDialog::AcceptSave, caption, folder,
                     filter, options));
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &folder,
                             QFileDialog::Options options)
{
    // Directory mode has no filter. The default options show only directories.
    return first(run(parent, QFileDialog::Directory, QFileDialog::AcceptOpen, caption, folder,
                     QString(), options));
}

} // namespace ReadableFileDialog
