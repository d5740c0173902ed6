#include "cvirerezuz.h"

#include "applog.h"
#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical_popupmenu.h"
#include "aweasomedropdowncombobox.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "cprogressdialog.h"
#include "ctab.h"
#include "ctreewidget.h"
#include "databasecommands.h"
#include "fieldsheets.h"
#include "itempreviewpane.h"
#include "statictranslate.h"
#include "workspacestyle.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

// Styling of the workspace: every call derives all sheets again from the
// style object, so restyling twice gives the same sheets as once.

void CVirerezuz::setSplitters(QSplitter *left, QSplitter *right)
{
    m_pLeftSplitter = left;
    m_pRightSplitter = right;
}

void CVirerezuz::initStyle()
{
    // Panel markers. The item preview is not part of the workspace yet.
    qCDebug(lcApp) << "ERR 966251 itemPreview == NULL";
    if (m_pListWidget) {
        m_pListWidget->setProperty("isPLayout", true);
        if (m_pListWidget->grid)
            m_pListWidget->grid->setProperty("isPLayout", true);
    } else {
        qCDebug(lcApp) << "ERR 966251 listWidget == NULL";
    }
    if (m_pCategoryList) {
        m_pCategoryList->setProperty("isPLayout", true);
        for (QWidget *part : { static_cast<QWidget *>(m_pCategoryList->collapseButton()),
                               static_cast<QWidget *>(m_pCategoryList->expandButton()),
                               static_cast<QWidget *>(m_pCategoryList->categoryButton()),
                               static_cast<QWidget *>(m_pCategoryList->tree()) })
            if (part)
                part->setProperty("isPLayout", true);
    } else {
        qCDebug(lcApp) << "ERR 966251 catList == NULL";
    }

    if (m_pProgressDialog) {
        m_pProgressDialog->setStyleSheet(m_pSettings ? m_pSettings->style->progressBarSheet
                                                     : QString());
        // Made once: a second restyle must not stack a second button.
        if (!m_pProgressCancelButton) {
            m_pProgressCancelButton
                = new QPushButton(StaticTranslate::t(QStringLiteral("Cancel")), m_pProgressDialog);
            connect(m_pProgressCancelButton, &QPushButton::clicked, m_pProgressDialog,
                    &CProgressDialog::cancel);
        }
        if (m_pSettings && m_pSettings->style)
            m_pSettings->style->setWidgetStyle(m_pProgressCancelButton, DlgSettings,
                                               WtRejectButton);
        m_pProgressCancelButton->setFixedSize(80, 23);
        m_pProgressCancelButton->move(165, 60);
        m_pProgressDialog->setFixedSize(250, 110);
    } else {
        qCDebug(lcApp) << "ERR 1232121321 loadingBarData == NULL";
    }

    if (!m_pSettings || !m_pSettings->style) {
        qCDebug(lcApp) << (m_pSettings ? "ERR 1232121321 settings->appstyle == NULL"
                                       : "ERR 1232121321 settings == NULL");
        OnRowList(false);
        return;
    }
    const CAppStyle *style = m_pSettings->style;
    const double scale = m_pSettings->textScale;

    // The workspace's own sheet carries the scalable font size. It is set
    // once, already scaled: each sheet set on the workspace restyles every
    // widget in it. A shown workspace that already has that sheet (the
    // theme it shows applied again, as a database with the same theme
    // opens) keeps it: setting it again would only restyle every widget to
    // what it already shows.
    const QString ownSheet = ownStyleSheet();
    const bool polished = testAttribute(Qt::WA_WState_Polished);
    if (!polished || styleSheet() != ownSheet)
        setStyleSheet(ownSheet);
    // Once the workspace is polished, every widget in it has been styled
    // with the sheets it has (by that set, or before it when the sheet
    // stayed): a panel whose sheet stays as it is needs no second pass over
    // its widgets.
    const bool restyled = polished;
    const auto panelStyle = [style, restyled](QWidget *panel, WidgetType type) {
        if (panel && restyled && panel->styleSheet() == FieldSheets::widgetSheet(style, type))
            return;
        style->setWidgetStyle(panel, DlgMainWindow, type);
    };
    panelStyle(leftPanelSplitter(), WtMainSplitter);
    panelStyle(rightPanelSplitter(), WtMainSplitter);
    // The record list lies in the record views' splitter, which carries the
    // same sheet: with no other sheet between them, the list has those rules
    // from there, and a copy of its own would only restyle every widget in it
    // a second time to the same rules. (The splitters keep their own: a
    // splitter's handles do not come out the same without.)
    if (m_pListWidget) {
        const QString listSheet = FieldSheets::widgetSheet(style, WtMainSplitter);
        const QWidget *host = m_pListWidget->parentWidget();
        while (host && host->styleSheet().isEmpty())
            host = host->parentWidget();
        if (host && host->styleSheet() == listSheet) {
            if (!m_pListWidget->styleSheet().isEmpty())
                m_pListWidget->setStyleSheet(QString());
        } else {
            panelStyle(m_pListWidget, WtMainSplitter);
        }
    }
    panelStyle(m_pCategoryList, WtPanelList);
    if (m_pTab)
        panelStyle(m_pTab, WtTabBar);

    if (m_pLeftBar)
        m_pLeftBar->setStyleSheet(QStringLiteral("background-color: ")
                                  + AweasomePushButton::colorRgbStr(
                                      style->generateStyleColor(QStringLiteral("444444"), 0))
                                  + QLatin1Char(';'));

    const QColor theme = style->currentColor;
    if (m_pTab) {
        const QColor hover = style->generateStyleColor(QStringLiteral("AAAAAA"), 0);
        m_pTab->setMenuItemBackgroundColorActive(hover);
        const bool white = theme == QColor(QStringLiteral("#ffffff"));
        m_pTab->setMenuButtonsIconColor(
            white ? CAppStyle::generateStyleColor(QColor(QStringLiteral("#c8dcff")),
                                                  QStringLiteral("777777"), 0)
                  : style->generateStyleColor(QStringLiteral("777777"), 0));

        if (m_pTab->m_pDetailsMenu)
            m_pTab->m_pDetailsMenu->setBorderColor(theme);
        if (m_pTab->m_pStatDouble && m_pTab->m_pStatDouble->getMenu())
            m_pTab->m_pStatDouble->getMenu()->setBorderColor(theme);
        for (AweasomeDropDownComboBox *combo : { m_pTab->m_pSortCombo, m_pTab->m_pSubSortCombo })
            if (combo && combo->getAlignMenu())
                combo->getAlignMenu()->setBorderColor(theme);
    }

    if (m_pListWidget && m_pListWidget->grid) {
        const QString headerSheet = WorkspaceStyle::gridHeaderSheet(scale);
        if (!restyled || m_pListWidget->grid->styleSheet() != headerSheet)
            m_pListWidget->grid->setStyleSheet(headerSheet);
        m_pListWidget->grid->horizontalHeader()->setMinimumHeight(
            WorkspaceStyle::gridHeaderMinimumHeight(scale));
    }
    if (m_pCategoryList)
        styleCategoryPanel(scale);
    // The rows take the height for the text scale now, not at the next
    // refill.
    OnRowList(false);
}

QString CVirerezuz::ownStyleSheet() const
{
    if (!m_pSettings || !m_pSettings->style)
        return QString();
    return WorkspaceStyle::scaleStyleSheet(FieldSheets::widgetSheet(m_pSettings->style, WtContent),
                                           m_pSettings->textScale, false);
}

QSplitter *CVirerezuz::leftPanelSplitter() const
{
    return m_pLeftSplitter ? m_pLeftSplitter.data() : m_pOuterSplitter;
}

QSplitter *CVirerezuz::rightPanelSplitter() const
{
    return m_pRightSplitter ? m_pRightSplitter.data() : m_pInnerSplitter;
}

void CVirerezuz::styleCategoryPanel(double scale)
{
    const CAppStyle *style = m_pSettings->style;
    // Each part gets its type's sheet scaled and its grey rules; a part that
    // shows that sheet already (the theme shown applied again, as a
    // database with the same theme opens) is not styled again.
    const auto styleGreyPart = [](QWidget *part, const QString &sheet) {
        if (part->property("willBeStillGray").toBool() && part->styleSheet() == sheet)
            return;
        part->setProperty("willBeStillGray", true);
        part->setStyleSheet(sheet);
    };
    const QString buttonSheet = FieldSheets::widgetSheet(style, WtCategoryButton);
    if (QPushButton *sort = m_pCategoryList->categoryButton())
        styleGreyPart(sort,
                      WorkspaceStyle::scaleStyleSheet(buttonSheet, scale, false)
                          + WorkspaceStyle::sortButtonGreyRules());
    const struct
    {
        QToolButton *button;
        const char *image;
        QString rules;
    } toolButtons[] = {
        { m_pCategoryList->expandButton(), "expand.png", WorkspaceStyle::expandButtonGreyRules() },
        { m_pCategoryList->collapseButton(), "collapse.png",
          WorkspaceStyle::collapseButtonGreyRules() },
    };
    // The pictures depend on the scale only.
    const bool iconsShown = m_categoryIconScale == scale;
    for (const auto &entry : toolButtons) {
        if (!entry.button)
            continue;
        if (!iconsShown) {
            const QImage image = CAppStyle::resourceImage(
                m_pSettings->imagesPath + QLatin1String(entry.image), false);
            if (!image.isNull())
                entry.button->setIcon(QPixmap::fromImage(
                    image.scaled(qRound(image.width() * scale), qRound(image.height() * scale),
                                 Qt::IgnoreAspectRatio, Qt::FastTransformation)));
        }
        styleGreyPart(entry.button, buttonSheet + entry.rules);
    }
    m_categoryIconScale = scale;
    if (QWidget *tree = m_pCategoryList->tree()) {
        const QString sheet
            = WorkspaceStyle::scaleStyleSheet(FieldSheets::widgetSheet(style, WtTree), scale);
        if (tree->styleSheet() != sheet)
            tree->setStyleSheet(sheet);
    }
}

void CVirerezuz::OnStyleChange()
{
    const int theme = tickedStyle();
    if (theme >= 0)
        OnApplyStyle(theme, false);
}

void CVirerezuz::OnApplyStyle(int a, bool setchecked)
{
    // Ticking the entry triggers it, and its handler applies the theme. The
    // sheets initStyle would set next are the ones it has just set (it keeps
    // no state of its own), so the widgets are not restyled twice; the steps
    // after it still run.
    // Without the Style menu's entries (the tools page not built yet) the
    // tick is kept for them and the handler runs as their trigger would.
    bool styled = false;
    if (setchecked && a >= 0 && a < m_styleActions.size()) {
        const quint64 before = m_styleApplications;
        m_styleActions.at(a)->setChecked(true, true);
        styled = m_styleApplications != before && m_appliedStyle == a;
    } else if (setchecked && a >= 0 && m_styleActions.isEmpty()
               && a < m_pSettings->style->themeNames.size()) {
        const quint64 before = m_styleApplications;
        m_nTickedStyle = a;
        OnStyleChange();
        styled = m_styleApplications != before && m_appliedStyle == a;
    }
    if (!styled) {
        m_pSettings->style->setGlobalStyle(a);
        initStyle();
        ++m_styleApplications;
        m_appliedStyle = a;
    }
    update();
    rebuildEntryDialog();
    if (m_pTab)
        m_pTab->rPaint();
    // The preview's page takes the theme's colours only when composed again.
    if (m_pItemPreview)
        m_pItemPreview->OnTemplateChange();
    m_pDataFile->modified = true;
    // The form that fast edit showed went with the old entry dialog: the
    // panel takes the new one, or what the user types next goes nowhere.
    // (Without database commands yet nothing has been edited.)
    if (m_dbCommands && m_dbCommands->hooks().followFastEdit)
        m_dbCommands->hooks().followFastEdit();
}

void CVirerezuz::rebuildEntryDialog()
{
    if (m_entryRebuild)
        m_entryRebuild();
}

void CVirerezuz::OnLayoutChange()
{
    const int number = tickedLayout();
    if (number < 0)
        return;
    m_pSettings->workspaceLayout = number;
    WorkspaceStyle::applyLayout(number, leftPanelSplitter(), rightPanelSplitter());
    update();
}
