#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDataFile;
class CTmplEditor;

// The window of the record template editor. Escape, Return and Enter do
// nothing: it ends through its buttons or the window's close button.
class CTmplEditorWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CTmplEditorWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CTmplEditor *m_pContent = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The Edit Template command's run of the editor on the open database: the
// page presets, the fixed fields, a resizable window. Returns the editor's
// result (0 when a new template was applied).
int runTemplateEditor(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
