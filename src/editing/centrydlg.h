#pragma once

#include "aweasomepushbuttoncontainer.h"
#include "cdatafile.h"
#include "cwview.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <memory>

class AweasomeListWidget;
class AweasomePushButton;
class CAppSettings;
class CCamWidget;
class CComboBox;
class CDateEdit;
class CFormulaWidget;
class CImageManager;
class CStorage;
class CWebPage;
class MyQWebEnginePage;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWebEnginePage;
class ScrollArea;

// The web-channel object of the web-search results: a picture chosen there
// arrives as imageClicked. No page script can reach it; the clicked pictures
// of the web view arrive through the view itself.
class AcceptMouseClickClass : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void imageClicked(const QByteArray &data);
};

// The entry form: the tab list of the record template's pages, the scrolled
// stack of pages with one label and one editor per field, the bottom button
// row, and the web-search and camera tabs. CEntryDlgWin hosts it.
class CEntryDlg : public QWidget
{
    Q_OBJECT

public:
    // The scale of the form for a text scale on a screen of the given
    // height, and the bottom bar height.
    struct ScaleRule
    {
        double scale = 1.0;
        int bottomBarHeight = 40;
    };
    static ScaleRule scaleRule(double textScale, int screenHeight);

    // The screen the scale rule and the round buttons are worked out for;
    // an empty size (the default) means the primary screen. Tests give any
    // screen through it.
    static void setScreenSize(const QSize &size);
    static QSize screenSize();

    // One placed field: the label first and the editor second.
    struct EditorEntry
    {
        QList<QWidget *> widgets;
        int fieldIndex = -1;
    };

    // How the last run of the window ended.
    enum class RunEnd { None, Ok, Cancel, EditTemplate };

    CEntryDlg(QWidget *parent, CStorage *storage, CAppSettings *settings, bool hideEditTemplate);
    ~CEntryDlg() override;

    void initStyle();
    void show();
    void setMinimumSize(const QSize &size) { QWidget::setMinimumSize(size); }
    void setMinimumSize(int w, int h) { QWidget::setMinimumSize(w, h); }

    void timerResize();
    void wviewResize(int extra);
    void setWview(CWView *view);
    CWView *getWview() const { return m_wview; }
    // The page the workspace shares with the web view; set before the form
    // is built. Not owned.
    void setSharedPage(MyQWebEnginePage *page) { m_sharedPage = page; }

    int getBottomHeight() const { return m_bottomHeight; }
    double scale() const { return m_scale; }

    // Builds the form of the data file's record template (see
    // centrydlg_form.cpp). connect: editors write on losing the focus.
    void updateLayout(CDataFile *dataFile, bool connect);
    // Loads a record into the editors (see centrydlg_load.cpp): newLD shows
    // the template record's values, isMassEdit marks every editor "true",
    // isFirstTab shows the first page and places the window, and
    // conectFormulaAutoupdate makes each editor's change save and
    // recalculate.
    void updateLayout(CDataFile *dataFile, CDataFile::slinedata *record, bool newLD, int id,
                      bool isMassEdit, bool isFirstTab, bool conectFormulaAutoupdate);

    // A number as the form shows it: six significant digits.
    static QString numberText(double value);
    // The web search's phrase for a record: its "title", then its String
    // "id" text.
    static QString searchPhrase(const CDataFile &db, const CDataFile::slinedata &record);
    // Where the window of size dialog goes: centred over the main window
    // (a null rectangle: over a desktop of size desktop), and never left of
    // or above the available area.
    static QPoint placeOverMainWindow(const QRect &mainWindow, const QSize &desktop,
                                      const QSize &dialog, const QRect &available);

    // Styles icon buttons as round buttons for the scale on the given screen
    // (width in pixels, factor in percent), or on the primary screen.
    static void processCircleButtons(const QList<AweasomePushButton *> &buttons, double scale,
                                     int screenWidth, int screenFactor);
    static void processCircleButtons(const QList<AweasomePushButton *> &buttons, double scale);

    // Tab order key of an editor at a scaled position: rows 16 px high,
    // left to right inside a row.
    static int tabOrderKey(const QPoint &pos) { return pos.x() + (pos.y() / 16) * 1000; }
    // Sorts editors by their key; equal keys keep their order.
    static void sortByTabOrder(QList<QWidget *> &editors);

    // State read by the workspace and the item commands.
    int result = -1;
    bool hideEditTemplate = false;
    bool isFirstTab = true;
    bool doOnOkNotExit = true;
    bool isMassEdit = false;
    bool ctrlHeld = false;
    bool enterHeld = false;
    CDataFile *data = nullptr;
    CDataFile::slinedata *currentRecord = nullptr;
    int recordPosition = -1;
    // Lets go of the loaded record (its database closes): nothing is written
    // to it from now on, and the Tags editors forget it too.
    void releaseRecord();
    RunEnd runEnd = RunEnd::None;

    QSize firstPageSize;
    bool firstPageSizeKnown = false;
    QSize otherPageSize;
    bool otherPageSizeKnown = false;

    // Frame widgets.
    ScrollArea *scrollArea = nullptr;
    QStackedWidget *pageStack = nullptr;
    AweasomeListWidget *tabList = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *prevButton = nullptr;
    QPushButton *nextButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *editTemplateButton = nullptr;
    QList<QPushButton *> arrowButtons;
    QList<AweasomePushButton *> roundButtons;

    // The form (filled by updateLayout).
    QList<QListWidgetItem *> tabItems;
    QList<QWidget *> pageWidgets;
    QList<EditorEntry> editors;
    CImageManager *sharedImageList = nullptr;
    // Where the shared list stands on its own page, and that page.
    QRect imageListHome;
    QWidget *imageListHomePage = nullptr;

    // The web-search and camera tabs.
    QList<QWidget *> webLineEdits;
    QPushButton *ebayButton = nullptr;
    QPushButton *amazonButton = nullptr;
    QPushButton *delcampeButton = nullptr;
    QPushButton *openUrlButton = nullptr;
    AweasomePushButton *backButton = nullptr;
    AweasomePushButton *captureButton = nullptr;
    QLabel *imageHint = nullptr;
    QWidget *webFrame = nullptr;
    QGraphicsScene *scene = nullptr;
    QGraphicsView *graphicsView = nullptr;
    QTimer *resizeTimer = nullptr;
    QTimer *wviewUpdateTimer = nullptr;
    CCamWidget *camera = nullptr;
    CWebPage *searchPage = nullptr;
    AcceptMouseClickClass *acceptMouseClick = nullptr;
    QTimer *pageTimer = nullptr;
    QString webChannelScript;
    QString jQueryScript;

    // The web search (centrydlg_web.cpp): the picture addresses of the last
    // result page (resolved and checked), eBay's item links and their texts,
    // the site code of the last search started (WebSearch::Site), and how
    // long a result page may take to load (tests shorten it).
    QStringList imageAddresses;
    QStringList linkAddresses;
    QStringList linkTexts;
    int siteCode = 0;
    int pageTimeoutMs = 20000;
    void checkEBay(const QString &phrase);
    void checkDelcampe(const QString &phrase);
    void checkAmazon(const QString &phrase);
    void checkColnect(const QString &phrase, const QString &category);
    // Runs jQuery and the site's harvest script in the page, in the
    // program's own script world.
    void examineChildElements(QWebEnginePage *page);
    // Disables (true) or enables the buttons "Amazon", "eBay", "Delcampe"
    // and "Open URL".
    void disableWebReq(bool disable);
    void loadJQueryToPage(QWebEnginePage *page);
    QList<QPushButton *> getArrowButtons() const { return arrowButtons; }
    // Ends a running search and drops any harvest still on its way.
    void stopWebSearch();
    // The search phrase field's text.
    QString searchPhrase() const;

    // The start page of the web-search tab (CAppSettings::webSearchStartUrl).
    QString searchStartPage() const;

    // While one lives, what the form or its host does (a load, a move to
    // another window, a write and the message of its formulas) moves the
    // focus out of an editor without writing anything.
    class QuietEditors
    {
    public:
        explicit QuietEditors(CEntryDlg *form)
            : m_form(form)
        {
            if (m_form)
                ++m_form->m_quietEditors;
        }
        ~QuietEditors()
        {
            if (m_form)
                --m_form->m_quietEditors;
        }
        QuietEditors(const QuietEditors &) = delete;
        QuietEditors &operator=(const QuietEditors &) = delete;

    private:
        QPointer<CEntryDlg> m_form;
    };

public slots:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void OnChangeTab(QListWidgetItem *current, QListWidgetItem *previous);
    void wviewUpdateTimerOut();
    void wviewLoadFinished(bool ok);

    void OnOk();
    void OnOk(bool noExit);
    void OnApply();
    void OnOkNotExit();
    // An editor was left (or the Tags changed): where the form writes on
    // change the values are written, and the formulas worked out again.
    void OnEditorDone();
    // Writes what an editor left for OK, Apply or Cancel holds, where no
    // click of that button followed (a press dragged off it, or the form
    // closing without one).
    void writeLeftEditor();
    // The record holds what the editors show and its formulas were worked
    // out with it: an editor was left, and no input has reached the form
    // since.
    bool writtenOnLeave() const { return m_writtenOnLeave; }
    void OnCancel();
    void OnExit();
    void OnEditTemplate();
    void OnFormulaUpdated();
    void OnFormulaUpdateInMotion();
    void handleKey(int key);
    void backupLineData();
    void restoreLineData();

    void pageTimeout();
    void OnEBaySearch();
    void OnAmazonSearch();
    void OnDelcampe();
    void OnColnect();
    void pageFinished(bool ok);
    void pageFinishedProcess(bool unused);
    void pageFinishedProcess();
    void reinitGscene(bool unused = false);
    void OnGoogleSearch();
    void OnWebBack();
    void OnWebCaptured();
    void OnWebClick(const QByteArray &data);
    void OnWebClick(const QPixmap &pixmap);
    void OnWebClick(const QImage &image);
    void OnImageCaptured(QImage *image);

signals:
    void moveLeft();
    void moveRight();
    void itemUpdated(CDataFile::slinedata *ld);
    // The Formula fields of the record were worked out again.
    void formulasRecalculated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_quietEditors = 0;
    // An editor was left for OK, Apply or Cancel in a form that writes as
    // it goes: the button's click writes it, or writeLeftEditor does.
    bool m_leftForButton = false;
    bool m_writtenOnLeave = false;
    void setWrittenOnLeave(bool written);
    void writeAsLeft();
    // The Formula fields' editors show the record's results.
    void showFormulaResults();
    QPushButton *makeButton(const QString &text, int w, int h, const char *property);
    void placeImageStrip();
    void closeHost();
    void discardForm();
    // A new page of the stack, in pageWidgets, with its sheet: given before
    // any child, so that no child is restyled for it.
    QWidget *addPage();
    void buildWebSearchTab(const QFont &tabFont);
    void buildCameraTab(const QFont &tabFont);
    QListWidgetItem *addTabItem(const QIcon &icon, const QString &text, const QFont &tabFont);
    QWidget *placeField(int fieldIndex, QWidget *page, bool connect, QRect &labelRect,
                        QRect &editorRect, bool &inTabOrder);
    void connectEditor(EditorEntry &entry);
    void loadEditor(const EditorEntry &entry, CDataFile::slinedata *source, bool newLD);
    void loadDate(CDateEdit *edit, int packed, bool newLD);
    void loadCategory(CComboBox *combo, int field, const QString &value);
    void loadFixedCategory(CComboBox *combo, const QVector<QString> &values, const QString &value);
    void loadFormula(CFormulaWidget *cell, int field, CDataFile::slinedata *source, bool newLD);
    void placeWindow();
    void writeEditor(const EditorEntry &entry);
    void applyImageRules(int fieldIndex, const QList<idNameImg> &list);
    void freeBackup();
    // The web search (centrydlg_web.cpp).
    void startSiteSearch(int site);
    void checkSite(int site, const QString &phrase, const QString &category);
    void takeHarvest(int site, const QUrl &pageUrl, const QVariant &result);
    bool imageListRefuses(bool silent);
    void storeImage(const QImage &image);

    CStorage *m_storage = nullptr;
    CAppSettings *m_settings = nullptr;
    double m_scale = 1.0;
    int m_bottomHeight = 40;
    MyQWebEnginePage *m_sharedPage = nullptr;
    QPointer<CWView> m_wview;
    // The values of the current record when it was loaded or applied.
    std::unique_ptr<CDataFile::slinedata> m_backup;
    QDateTime m_backupTime;
    QSet<QWidget *> m_connectedEditors;
    // What each editor held after the last load: a value whose editor still
    // shows it is written back whole.
    QHash<int, QString> m_loadedTexts;
    // The web search: the connection of the search page's loadFinished while
    // a search is busy, and the number of the harvest whose result counts.
    QMetaObject::Connection m_searchLoad;
    quint64 m_harvestRun = 0;
    // The numbers behind the six-digit texts of Number and Location fields:
    // an untouched text writes them back unchanged.
    QHash<int, QPair<double, double>> m_loadedNumbers;
};
