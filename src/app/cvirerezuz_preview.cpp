// The workspace's side of the item preview pane: its place right of the
// record list, the ribbon's Details and Statistic commands and clicked
// pictures. The pane itself comes from the preview library, which the
// workspace knows only as an ItemPreviewPane.

#include "cvirerezuz.h"

#include "applog.h"
#include "aweasomeaction.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "ctab.h"
#include "shellglyphs.h"
#include "dbfolderpaths.h"
#include "itempreviewpane.h"
#include "thumbsets.h"
#include "workspaceitemcommands.h"
#include "statictranslate.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSplitter>

void CVirerezuz::setItemPreview(ItemPreviewPane *pane)
{
    m_pItemPreview = pane;
    if (!pane)
        return;
    pane->setMinimumWidth(kPreviewMinimumWidth);
    pane->setMinimumHeight(kPreviewMinimumHeight);
    if (m_pInnerSplitter) {
        m_pInnerSplitter->addWidget(pane);
        m_pInnerSplitter->setStretchFactor(m_pInnerSplitter->indexOf(pane), 1);
    }
    connect(pane, &ItemPreviewPane::imageClicked, this, &CVirerezuz::itemViewImageClicked);
    connect(pane, &ItemPreviewPane::signalLoadTemplate, this, &CVirerezuz::OnUpdateTemplatesSet);
    // The Details popup's Layout entry leads to this pane's Layout menu.
    OnUpdateTemplatesSet();
}

void CVirerezuz::OnUpdateTemplatesSet()
{
    CTab *tab = m_pTab;
    if (!tab || !tab->m_pDetailsMenu || !m_pDataFile || !m_pSettings)
        return;
    AweasomePopupMenuColumnar *popup = tab->m_pDetailsMenu;
    if (!m_pTemplateGroup) {
        m_pTemplateGroup = new QActionGroup(this);
        m_pTemplateGroup->setExclusive(true);
    }
    const double scale = tab->getMenuItemScale();
    const int itemHeight = popup->getItemHeight();
    const QFont font = tab->m_pLayoutManagerAction ? tab->m_pLayoutManagerAction->getFontItem()
                                                   : popup->getFontItem();

    // Each composition of the preview asks again; entries that would come
    // out as they are (the same styles, the same one ticked, the Layout
    // entry as it is) are kept.
    CDataFile *db = m_pDataFile;
    const QStringList files = DbFolderPaths::previewLayoutFiles(m_pSettings->getLocalDataPath());
    if (db->doc.curLayout < 0 || db->doc.curLayout >= db->layouts.size())
        db->doc.curLayout = 0;
    const bool hasLayouts = !db->layouts.isEmpty();
    const QString current
        = hasLayouts ? db->layouts.at(db->doc.curLayout)->templateName : QString();
    const bool layoutMenu = m_pItemPreview && m_pItemPreview->layoutMenu();
    const QStringList entriesKey
        = QStringList { QString::number(int(hasLayouts) * 2 + int(layoutMenu)), current } + files;
    if (m_pTemplateSeparator && entriesKey == m_templateEntriesKey)
        return;
    m_templateEntriesKey = entriesKey;

    // The rebuild runs inside the composition that an entry's own trigger
    // started: the old entries go once that has returned.
    popup->clearActions();
    for (AweasomeAction *action : qAsConst(m_templateActions)) {
        m_pTemplateGroup->removeAction(action);
        action->deleteLater();
    }
    m_templateActions.clear();
    if (m_pTemplateSeparator)
        m_pTemplateSeparator->deleteLater();

    popup->addAction(tab->m_pLayoutManagerAction);
    if (AweasomeAction *layouts = tab->m_pLayoutMenuAction) {
        // Enabled only when the preview that owns the Layout menu is there.
        layouts->setEnabled(layoutMenu);
        popup->addAction(layouts);
    }
    m_pTemplateSeparator = new AweasomeAction(QString(), QFont(), this);
    m_pTemplateSeparator->setIsSeparator(true);
    popup->addAction(m_pTemplateSeparator);

    // "Default" stands for the built-in style: ticked when the layout names
    // it, names no style at all, or names a style file that is not there.
    const QString builtIn = QStringLiteral("default");
    const bool defaultTicked = current.isEmpty() || !files.contains(current);
    const auto addStyle = [&](const QString &text, const QString &file) {
        auto *action = new AweasomeAction(scale, ShellGlyph::check, text, font, this);
        action->setMinimumHeight(itemHeight);
        action->setCheckable(true);
        action->setData(file);
        m_templateActions.append(action);
        // Without a layout there is nothing to give the style to: the
        // entry is shown but leads nowhere, so it is not enabled either.
        if (hasLayouts) {
            action->setChecked(file == builtIn ? defaultTicked : file == current);
            m_pTemplateGroup->addAction(action);
            connect(action, &QAction::triggered, this, &CVirerezuz::OnTemplateSelected);
        } else {
            action->setEnabled(false);
        }
        popup->addAction(action);
    };
    addStyle(StaticTranslate::t(QStringLiteral("Default")) + QStringLiteral("  "), builtIn);
    if (hasLayouts)
        for (const QString &file : files)
            addStyle(file.left(file.size() - 5) + QStringLiteral("  "), file);
}

void CVirerezuz::OnTemplateSelected()
{
    CDataFile *db = m_pDataFile;
    QAction *checked = m_pTemplateGroup ? m_pTemplateGroup->checkedAction() : nullptr;
    if (!db || !checked || !m_pItemPreview)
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
    m_pItemPreview->OnTemplateChange();
}

void CVirerezuz::OnLayoutMenu()
{
    if (!m_pItemPreview)
        return;
    m_pItemPreview->loadMenuTemplates();
    if (QMenu *menu = m_pItemPreview->layoutMenu())
        menu->popup(m_pItemPreview->mapToGlobal(QPoint(0, 16)));
}

void CVirerezuz::showPreviewPage(bool statistics)
{
    if (!m_pItemPreview) {
        qCDebug(lcApp) << "ERR 966252 itemPreview == NULL";
        return;
    }
    if (m_pTab) {
        if (m_pTab->m_pDetailsButton)
            m_pTab->m_pDetailsButton->setChecked(!statistics);
        if (m_pTab->m_pStatButton)
            m_pTab->m_pStatButton->setChecked(statistics);
        if (m_pTab->m_pEditButton)
            m_pTab->m_pEditButton->setChecked(false);
    }
    if (statistics)
        m_pItemPreview->OnStat();
    else
        m_pItemPreview->OnDetails();
}

void CVirerezuz::OnDetails()
{
    m_pDataFile->doc.props[QStringLiteral("details")] = QStringLiteral("Details");
    showPreviewPage(false);
    m_pDataFile->modified = true;
    startTmr();
}

void CVirerezuz::OnStat()
{
    // The statistics page takes the place of the item; nothing films on.
    if (m_itemCommands)
        m_itemCommands->stopCamera();
    m_pDataFile->doc.props[QStringLiteral("details")] = QStringLiteral("Stat");
    showPreviewPage(true);
    m_pDataFile->modified = true;
    startTmr();
}

void CVirerezuz::OnStatManager()
{
    if (m_pItemPreview)
        m_pItemPreview->slotStatsDialog();
}

void CVirerezuz::OnStatsRefresh()
{
    if (m_pItemPreview)
        m_pItemPreview->slotStatsRefresh();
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
