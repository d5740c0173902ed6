// The workspace's side of the item preview pane: its place right of the
// record list, the ribbon's Details and Statistic commands and clicked
// pictures. The pane itself comes from the preview library, which the
// workspace does not know: it is reached through its slots by name.

#include "cvirerezuz.h"

#include "applog.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "ctab.h"
#include "dbfolderpaths.h"
#include "thumbsets.h"
#include "workspaceitemcommands.h"
#include "statictranslate.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMetaObject>
#include <QSplitter>

void CVirerezuz::setItemPreview(QWidget *pane)
{
    m_pItemPreview = pane;
    if (!pane)
        return;
    if (m_pInnerSplitter) {
        m_pInnerSplitter->addWidget(pane);
        m_pInnerSplitter->setStretchFactor(m_pInnerSplitter->indexOf(pane), 1);
    }
    connect(pane, SIGNAL(imageClicked(QString, QString)), this,
            SLOT(itemViewImageClicked(QString, QString)));
    if (pane->metaObject()->indexOfSignal("signalLoadTemplate()") >= 0)
        connect(pane, SIGNAL(signalLoadTemplate()), this, SLOT(OnUpdateTemplatesSet()));
}

void CVirerezuz::OnUpdateTemplatesSet()
{
    if (!m_pTemplateMenu) {
        m_pTemplateMenu = new QMenu(StaticTranslate::t(QStringLiteral("Style")), window());
        m_pTemplateGroup = new QActionGroup(this);
        m_pTemplateGroup->setExclusive(true);
    }
    // The rebuild runs inside the composition that an entry's own trigger
    // started: the old entries go once that has returned.
    for (QAction *action : m_pTemplateGroup->actions()) {
        m_pTemplateGroup->removeAction(action);
        action->deleteLater();
    }
    m_pTemplateMenu->clear();

    const CDataFile *db = m_pDataFile;
    QString current;
    if (db && db->doc.curLayout >= 0 && db->doc.curLayout < db->layouts.size())
        current = db->layouts.at(db->doc.curLayout)->templateName;
    const auto addStyle = [this, &current](const QString &text, const QString &file) {
        auto *action = new QAction(text, m_pTemplateGroup);
        action->setData(file);
        action->setCheckable(true);
        action->setChecked(file == current);
        m_pTemplateMenu->addAction(action);
        connect(action, &QAction::triggered, this, &CVirerezuz::OnTemplateSelected);
    };
    addStyle(StaticTranslate::t(QStringLiteral("Default")), QStringLiteral("default"));
    const QStringList files = DbFolderPaths::previewLayoutFiles(m_pSettings->getLocalDataPath());
    for (const QString &file : files)
        addStyle(file.left(file.size() - 5), file);
}

void CVirerezuz::OnTemplateSelected()
{
    CDataFile *db = m_pDataFile;
    QAction *checked = m_pTemplateGroup ? m_pTemplateGroup->checkedAction() : nullptr;
    if (!db || !checked)
        return;
    QList<CDataFile::layoutType> layouts;
    CDataFile::loadLayTemplList(db, &layouts);
    const int current = db->doc.curLayout;
    if (current < 0 || current >= layouts.size())
        return;
    const QString file = checked->data().toString();
    layouts[current].templateName = file;
    CDataFile::saveLayTemplList(db, &layouts);
    // The parsed copy the preview composes from follows the strings.
    if (current < db->layouts.size())
        db->layouts.at(current)->templateName = file;
    // The layout strings are part of the file: the choice is kept only when
    // the database is saved.
    db->modified = true;
    if (m_pItemPreview)
        QMetaObject::invokeMethod(m_pItemPreview, "OnTemplateChange");
}

void CVirerezuz::OnDetails()
{
    if (!m_pItemPreview) {
        qCDebug(lcApp) << "ERR 966252 itemPreview == NULL";
        return;
    }
    QMetaObject::invokeMethod(m_pItemPreview, "OnDetails");
    if (m_pTab && m_pTab->m_pDetailsButton && m_pTab->m_pStatButton) {
        m_pTab->m_pDetailsButton->setChecked(true);
        m_pTab->m_pStatButton->setChecked(false);
    }
}

void CVirerezuz::OnStat()
{
    // The statistics page takes the place of the item; nothing films on.
    if (m_itemCommands)
        m_itemCommands->stopCamera();
    if (!m_pItemPreview) {
        qCDebug(lcApp) << "ERR 966253 itemPreview == NULL";
        return;
    }
    QMetaObject::invokeMethod(m_pItemPreview, "OnStat");
    if (m_pTab && m_pTab->m_pDetailsButton && m_pTab->m_pStatButton) {
        m_pTab->m_pDetailsButton->setChecked(false);
        m_pTab->m_pStatButton->setChecked(true);
    }
}

void CVirerezuz::OnStatManager()
{
    if (m_pItemPreview)
        QMetaObject::invokeMethod(m_pItemPreview, "slotStatsDialog");
}

void CVirerezuz::itemViewImageClicked(const QString &host, const QString &path)
{
    qCDebug(lcApp) << "void CVirerezuz::itemViewImageClicked(QString, QString)";
    Q_UNUSED(host)
    const CDataFile *db = m_pDataFile;
    if (!db || db->cFilePath.isEmpty() || db->cFileName.isEmpty())
        return;
    ThumbSets::openClickedImage(
        path, DbFolderPaths::imageFolderOf(db->cFilePath + QLatin1Char('/') + db->cFileName));
}
