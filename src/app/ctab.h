#pragma once

#include "qtawesome.h"

#include <QVector>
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
class CTab;

// What every control of a ribbon page other than home has, whatever its
// type: its page, and the enabled state given while it did not exist yet.
// It enrols with its ribbon as it is made, so the ribbon hands the kept
// states over as it builds a page.
class RibbonControlBase
{
public:
    RibbonControlBase(const RibbonControlBase &) = delete;
    RibbonControlBase &operator=(const RibbonControlBase &) = delete;

    int page() const { return m_page; }
    // The state kept for the control, once the page is complete.
    void handOverKept()
    {
        if (m_built && m_keptEnabled >= 0)
            m_enable(m_built, m_keptEnabled == 1);
        m_keptEnabled = -1;
    }

protected:
    RibbonControlBase(CTab *tab, int page);
    ~RibbonControlBase() = default;
    void keepEnabled(bool enabled) { m_keptEnabled = enabled ? 1 : 0; }
    // The built control, and how its enabled state is given.
    void setBuilt(void *control, void (*enable)(void *, bool))
    {
        m_built = control;
        m_enable = enable;
    }

    CTab *m_tab;

private:
    int m_page;
    int m_keptEnabled = -1;
    void *m_built = nullptr;
    void (*m_enable)(void *, bool) = nullptr;
};

// A control of a ribbon page other than home. The page is built when it is
// first shown or when anything asks for one of its controls (->, get(), the
// conversion to the control's pointer); ifBuilt() looks without building.
// setEnabled() keeps the state while the control does not exist yet and
// hands it over as the page is built, so a page built late comes up as it
// would have been had it been built at start.
template<typename T> class RibbonControl : public RibbonControlBase
{
public:
    RibbonControl(CTab *tab, int page)
        : RibbonControlBase(tab, page)
    {
    }

    T *get() const;
    T *operator->() const { return get(); }
    operator T *() const { return get(); }
    T *ifBuilt() const { return m_control; }

    void setEnabled(bool enabled)
    {
        if (m_control)
            m_control->setEnabled(enabled);
        else
            keepEnabled(enabled);
    }
    // The ribbon hands the control over as it builds the page.
    void adopt(T *control)
    {
        m_control = control;
        setBuilt(control,
                 [](void *built, bool enabled) { static_cast<T *>(built)->setEnabled(enabled); });
    }

private:
    T *m_control = nullptr;
};

// The ribbon across the top of the workspace: five coloured pages of
// commands (home, file, some, tools, help), the sort panel and the
// fast-search box. It only builds, lays out and colours its controls; the
// workspace shows one page at a time, connects every control to a command
// and enables or disables them. All controls are public for that reason.
// The home page is built with the ribbon; each other page when it is first
// shown or one of its controls is asked for (pageBuilt tells the workspace,
// which connects the page's controls then).
class CTab : public QWidget
{
    Q_OBJECT
    // The controls of the pages other than home, enrolled as they are made
    // (declared before them, so that it exists first).
    friend class RibbonControlBase;
    QVector<RibbonControlBase *> m_pageControls;

public:
    enum Page { PageHome = 0, PageFile, PageSome, PageTools, PageHelp };

    CTab(CDataFile *dataFile, QWidget *parent = nullptr);
    ~CTab() override;

    // Builds a page other than home if it is not built yet (pageBuilt is
    // emitted once it is); the home page always is.
    void buildPage(int page);
    bool isPageBuilt(int page) const;
    void buildAllPages();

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
    RibbonControl<AweasomePushButton> m_pPrintButton { this, PageFile };
    AweasomePushButton *m_pEditButton = nullptr;
    AweasomeDoubleButtonVertical_PopupMenu *m_pStatDouble = nullptr;
    AweasomePushButton *m_pStatButton = nullptr;
    QAction *m_pStatManagerAction = nullptr;
    AweasomePushButton *m_pRefreshButton = nullptr;
    AweasomeDropDownComboBox *m_pSortCombo = nullptr;
    AweasomeDropDownComboBox *m_pSubSortCombo = nullptr;
    AweasomeFastSearch *m_pFastSearch = nullptr;
    RibbonControl<AweasomePushButton> m_pPasswordButton { this, PageTools };
    RibbonControl<AweasomeDropDownList> m_pExportList { this, PageFile };
    RibbonControl<AweasomeDropDownList> m_pImportList { this, PageFile };
    RibbonControl<AweasomeDropDownList> m_pSaveAsList { this, PageFile };
    RibbonControl<AweasomeAction> m_pSaveAsAction { this, PageFile };
    RibbonControl<AweasomeAction> m_pSaveTemplateAction { this, PageFile };
    RibbonControl<AweasomeAction> m_pImportDropboxAction { this, PageFile };
    RibbonControl<AweasomeAction> m_pSyncColnectAction { this, PageFile };
    RibbonControl<AweasomeAction> m_pImportColnectAction { this, PageFile };
    RibbonControl<AweasomeAction> m_pImportCsvAction { this, PageFile };
    RibbonControl<AweasomeAction> m_pExportCsvAction { this, PageFile };
    RibbonControl<AweasomeAction> m_pExportVisibleCsvAction { this, PageFile };
    RibbonControl<AweasomeAction> m_pSendDropboxAction { this, PageFile };
    RibbonControl<AweasomePushButton> m_pBackupButton { this, PageTools };
    RibbonControl<AweasomePushButton> m_pBackupManagerButton { this, PageTools };
    RibbonControl<AweasomeDropDownList> m_pReportList { this, PageFile };
    RibbonControl<AweasomePushButton> m_pDefaultValuesButton { this, PageSome };
    RibbonControl<AweasomePushButton> m_pEditTemplateButton { this, PageSome };
    RibbonControl<AweasomePushButton> m_pDbSettingsButton { this, PageSome };
    RibbonControl<AweasomePushButton> m_pCurrencyDateButton { this, PageSome };
    RibbonControl<AweasomePushButton> m_pRefreshDbButton { this, PageSome };
    RibbonControl<AweasomePushButton> m_pTrashButton { this, PageSome };
    RibbonControl<AweasomePushButton> m_pCalculateButton { this, PageSome };
    RibbonControl<AweasomePushButton> m_pReplaceButton { this, PageSome };
    RibbonControl<AweasomeDropDownList> m_pLayoutList { this, PageTools };
    RibbonControl<AweasomeDropDownList> m_pStyleList { this, PageTools };
    RibbonControl<AweasomePushButton> m_pPreferencesButton { this, PageTools };
    RibbonControl<AweasomePushButton> m_pUserFilesButton { this, PageSome };
    RibbonControl<AweasomePushButton> m_pUpdateScriptsButton { this, PageTools };
    RibbonControl<AweasomePushButton> m_pCheckUpdatesButton { this, PageTools };
    RibbonControl<AweasomePushButton> m_pUserGuideButton { this, PageHelp };
    RibbonControl<AweasomePushButton> m_pAboutButton { this, PageHelp };
    RibbonControl<AweasomePushButton> m_pContactButton { this, PageHelp };
    RibbonControl<AweasomePushButton> m_pFeatureRequestButton { this, PageHelp };
    RibbonControl<AweasomePushButton> m_pBugReportButton { this, PageHelp };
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
    // A page other than home has just been built: its controls exist.
    void pageBuilt(int page);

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
    void buildSomePage(AweasomePushButton *templA);
    void buildToolsPage(AweasomePushButton *templA);
    void buildHelpPage(AweasomePushButton *templA);
    void fillPages();
    void finishMenus();
    AweasomePushButton *makeTemplateA();
    void finishButtons(int page);
    void finishPage(int page);
    void handOverKeptStates(int page);
    QList<AweasomePushButton *> pageButtons(int page) const;
    QList<AweasomeDropDownList *> pageLists(int page) const;
    void colourButton(AweasomePushButton *button) const;
    void colourListTitle(AweasomeDropDownList *list) const;
    void connectSortWidths(bool connectNow);
    // A button like templ, made in parent (the ribbon when null).
    AweasomePushButton *copyButton(AweasomePushButton *templ, const QString &caption,
                                   fa::icon glyph, QWidget *parent = nullptr);
    // Puts a page into the ribbon, at its place among the pages, as it is
    // first shown; the home page is there from the start.
    void placePage(QWidget *page);

    bool m_pagesBuilt[PageHelp + 1] = { true, false, false, false, false };
    // The glyph colour and menu hover colour last given, for pages built
    // after them.
    QColor m_buttonsIconColor;
    QColor m_menuItemBackgroundActive;
};

template<typename T> T *RibbonControl<T>::get() const
{
    if (!m_control && m_tab && !m_tab->isPageBuilt(page()))
        m_tab->buildPage(page());
    return m_control;
}
