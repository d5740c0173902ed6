#pragma once

#include <QByteArray>
#include <QList>
#include <QWidget>

#include "documentcommands.h"

class CAppSettings;
class CDataFile;
class QToolButton;
class TemplateWorkspace;

// The chooser of how a new database starts: the on-line gallery, the
// built-in stamp template, or an existing database taken as the template.
// Every choice hands over to the workspace's own commands; a database taken
// as template goes into the document commands' template buffers.
class CDBCreatorManager : public QWidget
{
    Q_OBJECT

public:
    CDBCreatorManager(CDataFile *dataFile, CAppSettings *settings, TemplateWorkspace *workspace,
                      QWidget *parent);

    // The pictures of the database at dbPath: the "*.jpg" files (case
    // ignored) of its image folder that can be read, in name order, each to
    // be copied under its own name. Only regular files that are not links
    // and hold at most DocumentCommands::templatePictureLimit bytes are
    // taken; the names of the others go to leftOut.
    static QList<DocumentCommands::TemplateFile> templatePictures(const QString &dbPath,
                                                                  QStringList *leftOut = nullptr);

    CDataFile *database = nullptr;
    CAppSettings *settings = nullptr;
    TemplateWorkspace *virerezuz = nullptr;
    // True while closing the window leads back to the database page.
    bool m_openOnClose = true;
    QToolButton *m_pWebButton = nullptr;
    QToolButton *m_pGenButton = nullptr;
    QToolButton *m_pDbButton = nullptr;

public slots:
    void slotOpenTemplate();
    void OnLoadTemplate();
    void OnNewDoc();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *makeButton(const char *text, const char *icon, int x);
    void initStyle();
    void closeWindow();
};
