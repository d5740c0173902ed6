#pragma once

#include "qtawesome.h"

#include <QWidget>

class AweasomeAction;
class AweasomeDoubleButtonVertical;
class AweasomeDoubleButtonVertical_PopupMenu;
class AweasomeDropDownComboBox;
class AweasomeDropDownList;
class AweasomeFastSearch;
class AweasomePopupMenuColumnar;
class AweasomePushButton;
class BoxLayoutColor;
class CAppSettings;
class CDataFile;
class HBoxLayout;
class QAction;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The ribbon across the top of the workspace: five coloured pages of
// commands (home, file, some, tools, help), the sort panel and the
// fast-search box. It only builds, lays out and colours its controls; the
// workspace shows one page at a time, connects every control to a command
// and enables or disables them. All controls are public for that reason.
class CTab : public QWidget
{
    Q_OBJECT
public:
    CTab(CDataFile *dataFile, QWidget *parent = nullptr);
    ~CTab() override;

    // Recolours glyphs and captions of every button, keeping each one's
    // checked background.
    void setMenuButtonsIconColor(QColor color);
    // The hover colour of the rows of every drop-down menu of the ribbon.
    void setMenuItemBackgroundColorActive(QColor color);
    // Hover reset: every control that still counts the mouse as inside
    // gets a leave.
    void leaveEvent();
    // Makes the page host follow the ribbon's size, then emits signalRepaint.
    void rPaint();
    double getMenuItemScale() const { return m_dMenuItemScale; }
    // Empties both sort combos and narrows them to 60.
    void clearSorting();

    QWidget *m_pPagesHost = nullptr;
    HBoxLayout *m_pPagesLayout = nullptr;
    QLabel *m_pPageHome = nullptr;
    QLabel *m_pPageFile = nullptr;
    QLabel *m_pPageSome = nullptr;
    QLabel *m_pPageTools = nullptr;
    QLabel *m_pPageHelp = nullptr;
    QToolButton *m_pOpenButton = nullptr;
    QToolButton *m_pSaveButton = nullptr;
    QWidget *m_pSortPanel = nullptr;
    QVBoxLayout *m_pSortPanelLayout = nullptr;
    double m_dMenuItemScale = 0.8;
    AweasomePushButton *m_pFilterButton = nullptr;
    AweasomePushButton *m_pTagsButton = nullptr;
    AweasomeDoubleButtonVertical *m_pListDouble = nullptr;
    AweasomePushButton *m_pListButton = nullptr;
    AweasomePushButton *m_pListArrow = nullptr;
    AweasomeDoubleButtonVertical *m_pCardsDouble = nullptr;
    AweasomeAction *m_pCardsManagerAction = nullptr;
    AweasomeAction *m_pCardsScaleAction = nullptr;
    AweasomeDoubleButtonVertical_PopupMenu *m_pDetailsDouble = nullptr;
    AweasomePushButton *m_pDetailsButton = nullptr;
    AweasomeAction *m_pLayoutManagerAction = nullptr;
    // The Details popup's entry that opens the item preview's own Layout
    // menu (the preview layouts of the database).
    AweasomeAction *m_pLayoutMenuAction = nullptr;
    AweasomePopupMenuColumnar *m_pDetailsMenu = nullptr;
    AweasomePushButton *m_pPrintButton = nullptr;
    AweasomePushButton *m_pEditButton = nullptr;
    AweasomeDoubleButtonVertical_PopupMenu *m_pStatDouble = nullptr;
    AweasomePushButton *m_pStatButton = nullptr;
    QAction *m_pStatManagerAction = nullptr;
    AweasomePushButton *m_pRefreshButton = nullptr;
    AweasomeDropDownComboBox *m_pSortCombo = nullptr;
    AweasomeDropDownComboBox *m_pSubSortCombo = nullptr;
    AweasomeFastSearch *m_pFastSearch = nullptr;
    AweasomePushButton *m_pPasswordButton = nullptr;
    AweasomeDropDownList *m_pExportList = nullptr;
    AweasomeDropDownList *m_pImportList = nullptr;
    AweasomeDropDownList *m_pSaveAsList = nullptr;
    AweasomeAction *m_pSaveAsAction = nullptr;
    AweasomeAction *m_pSaveTemplateAction = nullptr;
    AweasomeAction *m_pImportDropboxAction = nullptr;
    AweasomeAction *m_pSyncColnectAction = nullptr;
    AweasomeAction *m_pImportColnectAction = nullptr;
    AweasomeAction *m_pImportCsvAction = nullptr;
    AweasomeAction *m_pExportCsvAction = nullptr;
    AweasomeAction *m_pExportVisibleCsvAction = nullptr;
    AweasomeAction *m_pSendDropboxAction = nullptr;
    AweasomePushButton *m_pBackupButton = nullptr;
    AweasomePushButton *m_pBackupManagerButton = nullptr;
    AweasomeDropDownList *m_pReportList = nullptr;
    AweasomePushButton *m_pDefaultValuesButton = nullptr;
    AweasomePushButton *m_pEditTemplateButton = nullptr;
    AweasomePushButton *m_pDbSettingsButton = nullptr;
    AweasomePushButton *m_pCurrencyDateButton = nullptr;
    AweasomePushButton *m_pRefreshDbButton = nullptr;
    AweasomePushButton *m_pTrashButton = nullptr;
    AweasomePushButton *m_pCalculateButton = nullptr;
    AweasomePushButton *m_pReplaceButton = nullptr;
    AweasomeDropDownList *m_pLayoutList = nullptr;
    AweasomeDropDownList *m_pStyleList = nullptr;
    AweasomePushButton *m_pPreferencesButton = nullptr;
    AweasomePushButton *m_pUserFilesButton = nullptr;
    AweasomePushButton *m_pUpdateScriptsButton = nullptr;
    AweasomePushButton *m_pCheckUpdatesButton = nullptr;
    AweasomePushButton *m_pUserGuideButton = nullptr;
    AweasomePushButton *m_pAboutButton = nullptr;
    AweasomePushButton *m_pContactButton = nullptr;
    AweasomePushButton *m_pFeatureRequestButton = nullptr;
    AweasomePushButton *m_pBugReportButton = nullptr;
    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    BoxLayoutColor *m_pLayoutHome = nullptr;
    BoxLayoutColor *m_pLayoutFile = nullptr;
    BoxLayoutColor *m_pLayoutTools = nullptr;
    BoxLayoutColor *m_pLayoutSome = nullptr;
    BoxLayoutColor *m_pLayoutHelp = nullptr;

    // The page colours.
    static QColor pageColorHome() { return QColor(0x10, 0x7c, 0x10); }
    static QColor pageColorFile() { return QColor(0xf4, 0x43, 0x36); }
    static QColor pageColorSome() { return QColor(0xac, 0x66, 0x33); }
    static QColor pageColorTools() { return QColor(0x9a, 0x00, 0x89); }
    static QColor pageColorHelp() { return QColor(0x00, 0x78, 0xd7); }

signals:
    void signalRepaint();

public slots:
    void sortPanel_sortingSizeChanged(QSize size);
    void sortPanel_subSortingSizeChanged(QSize size);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPages();
    void buildHomePage(AweasomePushButton *templA);
    void buildSortPanel();
    void buildFilePage(AweasomePushButton *templA);
    void buildSomeAndToolsPages(AweasomePushButton *templA);
    void buildHelpPage(AweasomePushButton *templA);
    void fillPages();
    void finishMenus();
    void connectSortWidths(bool connectNow);
    AweasomePushButton *copyButton(AweasomePushButton *templ, const QString &caption,
                                   fa::icon glyph);
    QList<AweasomePushButton *> singleButtons() const;
    // Puts a page into the ribbon, at its place among the pages, as it is
    // first shown; the home page is there from the start.
    void placePage(QWidget *page);
};
