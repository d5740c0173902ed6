#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CCatManagerDlg;
class CDataFile;

// The window of the value-list manager. Escape, Return and Enter do
// nothing: it ends through its buttons or the window's close button.
class CCatManagerDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CCatManagerDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CCatManagerDlg *content() const { return m_pContent; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CCatManagerDlg *m_pContent = nullptr;
};

// The value-list manager for one Tags field, as the entry form's Tags editor
// opens it: that field chosen, the field chooser disabled, run modally.
// Changes go to the database at once; marking it modified is the caller's.
void runValueListManager(CDataFile *dataFile, CAppSettings *settings, QWidget *parent,
                         int fieldIndex);
