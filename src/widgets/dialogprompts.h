#pragma once

#include "cprogressdialog.h"
#include "progressdialogsink.h"
#include "userprompts.h"

#include <QPointer>

class CAppSettings;
class QWidget;

// The prompt interface of the lower layers answered with the program's own
// boxes (CInfoDlgWin) and progress dialog. Start-up installs one on the
// settings object (CAppSettings::setPrompts); it must outlive that use.
class DialogPrompts : public UserPrompts
{
public:
    // window: the parent of the boxes (may be null); settings style them.
    explicit DialogPrompts(CAppSettings *settings, QWidget *window = nullptr);

    int showInfoMessageBox(const QString &title, const QString &text) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    ProgressSink *progress() override { return &m_progress; }
    bool offerRecoveredDatabase(const QString &path, const QString &copy,
                                const QDateTime &written) override;
    bool confirmOutsideImages(const QString &folder, const QStringList &paths) override;
    bool confirm(const QString &title, const QString &text) override;

private:
    CAppSettings *m_settings = nullptr;
    QPointer<QWidget> m_window;
    ProgressDialogSink m_progress;
};
