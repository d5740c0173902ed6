/*
 * Shows the template editor as a resizable top-level window run modally: the window creates the
 * editor as its child and keeps it covering the window, and runTemplateEditor sets the editor up,
 * runs it and returns its result.
 */
#include "ctmpleditorwin.h"

#include "cappsettings.h"
#include "ctmpleditor.h"

#include <QResizeEvent>

CTmplEditorWin::CTmplEditorWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    m_pContent = new CTmplEditor(dataFile, settings, this);
}

void CTmplEditorWin::resizeEvent(QResizeEvent *event)
{
    DialogHostWindow::resizeEvent(event);
    // m_pContent is null until the constructor body has made the editor.
    if (m_pContent)
        m_pContent->resize(event->size());
}

int runTemplateEditor(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
{
    CTmplEditorWin window(dataFile, settings, parent);
    CTmplEditor *editor = window.m_pContent;
    const QString images = settings ? settings->imagesPath : QString();
    const auto preset = [&images](const char *title, const char *file) {
        return CTmplEditor::Page(QString::fromLatin1(title),
                                 QIcon(images + QString::fromLatin1(file)));
    };
    editor->pagePresets << preset("Main", "grp1.png") << preset("Item details", "grp2.png")
                        << preset("Add On", "grp3.png");
    editor->fixedFieldIds << QString() << QStringLiteral("title") << QStringLiteral("images");
    editor->init();
    window.setMinimumSize(100, 100);
    // 16777215 is Qt's QWIDGETSIZE_MAX, so the window may grow without limit.
    window.setMaximumSize(16777215, 16777215);
    window.setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    window.exec();
    // Read while window still exists: the stack window, and with it its child editor, is destroyed
    // at return.
    return editor->result;
}
