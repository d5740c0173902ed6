#pragma once

#include "cdatafile.h"
#include "itemhtml.h"
#include "itempreviewpane.h"
#include "scrollarea.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CAppSettings;
class CFastEdit;
class CPreviewView;
class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class StatisticsPanel;

// The scroll area of the preview view: reports its new size after each
// resize.
class PreviewScrollArea : public ScrollArea
{
    Q_OBJECT

public:
    using ScrollArea::ScrollArea;

signals:
    void sizeChanged(QSize value);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The right-hand pane of the workspace. It shows the current record as a
// page in the layout in use (details mode), the statistics panel, or an
// editor widget handed in for fast edit, in the same place. It owns the
// Layout menu, keeps the composed template text and its base address, keeps
// the view as high as its page and relays clicked pictures.
class CItemPreview : public ItemPreviewPane
{
    Q_OBJECT

public:
    CItemPreview(CDataFile *data, CAppSettings *settings, QWidget *parent = nullptr);
    ~CItemPreview() override;

    // The web view of the page, made on first use: the pane is built
    // without starting the web engine.
    CPreviewView *getPreview();
    // True once the web view exists.
    bool hasPreviewView() const { return m_preview != nullptr; }
    CDataFile *dataFile() const { return m_data; }
    CAppSettings *appSettings() const { return m_settings; }
    void setCurrentItem(CDataFile *data, CDataFile::slinedata *line);
    Q_INVOKABLE void updateDetails() override { setCurrentItem(m_data, m_currentLine); }
    void setPreviewHTML(const QString &html, const QUrl &baseUrl);
    void setDefaulText();
    // Rebuilds the Layout menu from the database's layout strings (read
    // into its parsed `layouts` first) and shows the current layout.
    Q_INVOKABLE void loadMenuTemplates() override;
    // The database's parsed layouts made again from its layout strings.
    static void reloadLayouts(CDataFile &db);

    // The page of record ld in the template text composed last.
    void genItemHTML(QString &htmlRes, CDataFile *data, CDataFile::slinedata *ld,
                     bool useRealImageSize, bool useCharaterStar, bool markSearchHits,
                     bool hideScrollBar);
    // The entries of region of layout (none: the current layout).
    QString genTemplateField(int region, bool, const CDataFile::layoutType *layout);
    void addCustomization(const QString &value, const QString &marker);
    static void removeHtmRow(QStringList &parts, int index)
    {
        ItemHtml::removeHtmRow(parts, index);
    }

    QString templateText() const { return m_templateText; }
    QUrl baseUrl() const { return m_baseUrl; }
    Q_INVOKABLE QMenu *layoutMenu() const override { return m_layoutMenu; }
    QList<QAction *> layoutActions() const { return m_layoutActions; }
    QMenu *statSettingsMenu() const { return m_statMenu; }
    CDataFile::slinedata *currentItem() const { return m_currentLine; }
    // Forgets the record shown (a database closes).
    void forgetCurrentItem()
    {
        m_currentLine = nullptr;
        m_waitingPosition = -1;
    }
    QWidget *fastEditWidget() const { return m_fastEditWidget; }
    void forgetFastEditWidget() { m_fastEditWidget = nullptr; }
    CFastEdit *fastEditHost() const { return m_fastEditHost; }
    PreviewScrollArea *previewScrollArea() const { return m_previewArea; }
    ScrollArea *statisticsScrollArea() const { return m_statArea; }

    // How the statistics manager pauses and resumes autosave; installed by
    // the workspace's wiring.
    std::function<void()> pauseAutosave;
    std::function<void()> resumeAutosave;

    QWidget *wvbkg = nullptr;
    StatisticsPanel *statview = nullptr;
    ScrollArea *scrollFastEdit = nullptr;

signals:
    // (signalLoadTemplate and imageClicked come with ItemPreviewPane.)
    // updateHtmlPreivewSize ran.
    void previewSizeUpdated();
    // The web view was made (first page or first use).
    void previewViewMade(CPreviewView *view);

public slots:
    void setHTMLPreviewSlot();
    void OnTemplateChange(const CDataFile::layoutType *template_);
    void OnTemplateChange() override { OnTemplateChange(nullptr); }
    void OnDetails() override;
    void OnStat() override;
    void OnFastEdit(QWidget *widget, bool setParent);
    void OnFastEdit(QWidget *widget) { OnFastEdit(widget, true); }
    bool isFastEditActive() const override;
    void clearFastEdit() override;
    void prepareView(std::shared_ptr<void> heldUntilStarted = {}) override;
    void updateSize() override;
    void updateHtmlPreivewSize();
    void updateHtmlPreivewSizeAfter(int msec) override;
    void emitImageClicked(const QString &host, const QString &path);
    void slotStatsRefresh() override;
    void slotStatsDialog() override;
    void slotStatSettings();
    void OnCatChange();
    void OnLink(const QUrl &url);
    void OnPrint() { }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double textScale() const;
    ItemHtml::Context renderContext();
    // A thumbnail of the record at position has been made: the page of the
    // record shown is made again when it waited for one.
    void thumbnailMade(int position);
    void showPage(const QString &html, const QUrl &baseUrl);
    QString ownFolder() const;
    // The web engine and its profile, started when not yet; the holds go.
    void engineStarted();
    void makeView();
    void makeViewLater();

    CAppSettings *m_settings = nullptr;
    QPointer<QTimer> m_sizeTimer;
    CPreviewView *m_preview = nullptr;
    // A page asked for before the view exists: shown when it is made.
    QString m_pendingHtml;
    QUrl m_pendingBaseUrl;
    bool m_hasPendingPage = false;
    bool m_viewQueued = false;
    // prepareView's steps are under way.
    bool m_preparing = false;
    // The holds handed to prepareView, dropped once the engine has started.
    std::vector<std::shared_ptr<void>> m_heldUntilStarted;
    bool m_engineStarted = false;
    // The view has been given a page (its own, or the blank one that starts
    // its page process).
    bool m_pageGiven = false;
    double m_zoomFactor = 1.0;
    PreviewScrollArea *m_previewArea = nullptr;
    ScrollArea *m_statArea = nullptr;
    CFastEdit *m_fastEditHost = nullptr;
    QPointer<QWidget> m_fastEditWidget;
    QMenu *m_layoutMenu = nullptr;
    QString m_templateText;
    QUrl m_baseUrl;
    QList<QAction *> m_layoutActions;
    QList<QAction *> m_statActions;
    QActionGroup *m_layoutGroup = nullptr;
    QActionGroup *m_statGroup = nullptr;
    CDataFile::slinedata *m_currentLine = nullptr;
    // The position of the record shown while its page waits for thumbnails
    // being made; -1 otherwise.
    int m_waitingPosition = -1;
    // That page is made again as it was made: by setCurrentItem (true) or
    // by setHTMLPreviewSlot.
    bool m_waitingPageHidesScrollBar = true;
    QTimer *m_thumbnailTimer = nullptr;
    CDataFile *m_data = nullptr;
    QMenu *m_statMenu = nullptr;
    QWidget *m_leftStrip = nullptr;
    QWidget *m_topStrip = nullptr;
};

// Settings of the preview's page: local pictures show, remote documents are
// not reached from the local page, no plugins, windows or clipboard. The
// page's own scripts are kept from running by the policy in its head
// (ItemHtml::withScriptPolicy); the program's run in their own world.
void securePreviewPage(class QWebEnginePage *page);
