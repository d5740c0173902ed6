#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

// File dialogs that stay readable over any window of the program.
//
// A dialog made with a styled window as its parent takes that window's style
// sheet, which is written for the window's own lists and labels: in some
// colour themes the dialog's file list and labels came out black on dark.
// These dialogs are made without a parent, so that only the application's
// own style reaches them, yet they stay modal above parent's window and are
// centred over it. They answer like the QFileDialog functions of the same
// names: an empty answer means cancelled.
namespace ReadableFileDialog {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter, QFileDialog::Options options = {});
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &folder,
                             const QString &filter, QFileDialog::Options options = {});
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter, QFileDialog::Options options = {});
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &folder,
                             QFileDialog::Options options = QFileDialog::ShowDirsOnly);

} // namespace ReadableFileDialog
