/*
 * Shows one record of the open database as an HTML page in a web view that is made only when first
 * needed. A statistics panel and a fast-edit area take the same place in turn. OnTemplateChange
 * composes the layout template, setCurrentItem renders the current record into it, and showPage
 * keeps the latest page until the view exists. Thumbnails asked for during rendering arrive
 * through CStorage::thumbnailReady and cause one debounced re-render. The layout and statistics
 * menus are rebuilt each time they are loaded.
 */
#include "citempreview.h"

#include "cappsettings.h"
#include "cfastedit.h"
#include "cpreviewview.h"
#include "cstorage.h"
#include "dbfolderpaths.h"
#include "htmltext.h"
#include "linkopener.h"
#include "myqwebenginepage.h"
#include "previewlog.h"
#include "previewtemplate.h"
#include "statictranslate.h"
#include "statisticspanel.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <utility>

// Re-emits the new size so the page can be refitted to the area.
void PreviewScrollArea::resizeEvent(QResizeEvent *event)
{
    ScrollArea::resizeEvent(event);
    emit sizeChanged(event->size());
}

// Local pages may load file URLs, such as record images, but no remote URLs; scripts cannot open
// windows or use the clipboard, and plugins are off.
void securePreviewPage(QWebEnginePage *page)
{
    if (!page)
        return;
    QWebEngineSettings *s = page->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
}

// The listener is registered first, so a record released by the database is never drawn again
// through m_currentLine.
CItemPreview::CItemPreview(CDataFile *data, CAppSettings *settings, QWidget *parent)
    : ItemPreviewPane(parent)
    , m_settings(settings)
    , m_data(data)
{
    // The record shown belongs to the database: when it closes, the pane
    // draws nothing of it again.
    if (data)
        data->setRecordsReleasedListener(this, [this] { m_currentLine = nullptr; });
    m_layoutMenu = new QMenu(StaticTranslate::t(QStringLiteral("Layout")), this);
    m_layoutGroup = new QActionGroup(this);

    wvbkg = new QWidget(this);
    // updateSize later moves this panel and the others to the top-left corner and sizes them.
    wvbkg->move(0, 2);

    // The web view comes with the first page (makeView): making it starts the
    // web engine, which must not hold up the way to the record grid.
    m_previewArea = new PreviewScrollArea(settings, QStringLiteral("CItemPreview"), this);
    m_previewArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_previewArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_statMenu = new QMenu(this);

    m_statArea = new ScrollArea(settings, QStringLiteral("CItemPreview"), this);
    statview = makeStatisticsPanel(data, settings, m_statArea);
    // Starting height scaled by text size; updateSize gives it its real height once the pane has a
    // size.
    statview->resize(100, int(textScale() * 280));
    statview->move(200, 200);
    m_statArea->setWidget(statview);
    m_statArea->setStyleSheet(QStringLiteral("QScrollArea {background: white;}"));
    m_statArea->move(0, 2);

    scrollFastEdit = new ScrollArea(settings, QStringLiteral("CItemPreview"), this);
    m_fastEditHost = new CFastEdit(scrollFastEdit);
    scrollFastEdit->setWidget(m_fastEditHost);
    scrollFastEdit->setStyleSheet(QStringLiteral("QScrollArea {background: white;} "));
    scrollFastEdit->hide();
    m_fastEditHost->setMinimumWidth(int(textScale() * 800));

    // Starts in the details view, with the same visibility set as OnDetails.
    m_previewArea->show();
    wvbkg->show();
    statview->hide();
    m_statArea->hide();
    scrollFastEdit->hide();
    m_fastEditHost->setAllowSetMinimumSize(true);

    m_leftStrip = new QWidget(this);
    m_topStrip = new QWidget(this);

    connect(m_previewArea, &PreviewScrollArea::sizeChanged, this,
            &CItemPreview::updateHtmlPreivewSize);
}

CItemPreview::~CItemPreview() = default;

CPreviewView *CItemPreview::getPreview()
{
    // Makes the view at once, unlike showPage, which defers it.
    if (!m_preview)
        makeView();
    return m_preview;
}

void CItemPreview::engineStarted()
{
    // Asking for the default profile creates it if needed; the objects held until the engine
    // started are then released.
    QWebEngineProfile::defaultProfile();
    m_engineStarted = true;
    m_heldUntilStarted.clear();
}

void CItemPreview::makeView()
{
    if (m_preview)
        return;
    qCDebug(lcPreview) << "CItemPreview: web view made";
    // Starts the engine even when makeView is reached without prepareView.
    engineStarted();
    m_preview = new CPreviewView(m_data, this);
    securePreviewPage(m_preview->page());
    m_previewArea->setWidget(m_preview);
    m_preview->show();
    // Every scroll step calls the view's leaveEvent and its image-margin update with the new
    // scroll value.
    connect(m_previewArea->verticalScrollBar(), &QScrollBar::valueChanged, m_preview,
            qOverload<>(&CPreviewView::leaveEvent));
    connect(m_previewArea->verticalScrollBar(), &QScrollBar::valueChanged, m_preview,
            &CPreviewView::previewAbsoluteImagesUpdateMarginTop);
    connect(m_preview, &CPreviewView::imageClicked, this, &CItemPreview::emitImageClicked);
    connect(m_preview, &CPreviewView::pleaseUpdateMySize, this,
            &CItemPreview::updateHtmlPreivewSize);
    // A zoom chosen before the view existed, such as the 1.03 set by OnTemplateChange, is applied
    // now.
    if (m_zoomFactor != 1.0)
        m_preview->setZoomFactor(m_zoomFactor);
    emit previewViewMade(m_preview);
    // std::exchange empties the pending members before showPage runs; with m_preview now set,
    // showPage displays the page instead of storing it again.
    if (m_hasPendingPage) {
        m_hasPendingPage = false;
        const QString html = std::exchange(m_pendingHtml, QString());
        showPage(html, std::exchange(m_pendingBaseUrl, QUrl()));
    }
}

void CItemPreview::prepareView(std::shared_ptr<void> heldUntilStarted)
{
    // Once the view or engine exists, the held object is released at once when the parameter goes
    // out of scope.
    if (m_preview || m_engineStarted)
        return;
    // Every caller's object is kept, however many calls arrive while preparing, until
    // engineStarted clears the list.
    m_heldUntilStarted.push_back(std::move(heldUntilStarted));
    if (m_preparing)
        return;
    m_preparing = true;
    // Three turns of the event loop, each one piece of the web engine's own
    // start: the engine and its profile, the view with its drawing context,
    // and the page process (started by a first page). None of them holds
    // the window long; made in one turn, they would.
    QTimer::singleShot(0, this, [this] {
        engineStarted();
        QTimer::singleShot(0, this, [this] {
            makeView();
            QTimer::singleShot(0, this, [this] {
                m_preparing = false;
                // A blank page, which starts the page process, is given only if no real page was
                // shown in the meantime.
                if (m_preview && !m_pageGiven) {
                    m_pageGiven = true;
                    m_preview->page()->setHtml(QString());
                }
            });
        });
    });
}

void CItemPreview::makeViewLater()
{
    // A preparation under way makes the view in its own turn and shows the
    // page asked for meanwhile.
    if (m_viewQueued || m_preparing)
        return;
    // Guards against queuing several makeView calls before the first one runs.
    m_viewQueued = true;
    // After the work in progress (an open fills and sorts the grid first)
    // and the repaint it asked for.
    QTimer::singleShot(0, this, [this] {
        m_viewQueued = false;
        makeView();
    });
}

void CItemPreview::reloadLayouts(CDataFile &db)
{
    QList<CDataFile::layoutType> list;
    CDataFile::loadLayTemplList(&db, &list);
    // The database owns its layouts as raw pointers, so the old ones are deleted before the fresh
    // copies are added.
    qDeleteAll(db.layouts);
    db.layouts.clear();
    for (const CDataFile::layoutType &layout : qAsConst(list))
        db.layouts.append(new CDataFile::layoutType(layout));
}

double CItemPreview::textScale() const
{
    return m_settings ? m_settings->textScale : 1.0;
}

QString CItemPreview::ownFolder() const
{
    // Empty when the database has no file path or name, and then links have no folder of their
    // own.
    if (!m_data || m_data->cFilePath.isEmpty() || m_data->cFileName.isEmpty())
        return QString();
    return DbFolderPaths::imageFolderOf(m_data->cFilePath + QLatin1Char('/') + m_data->cFileName);
}

ItemHtml::Context CItemPreview::renderContext()
{
    ItemHtml::Context context;
    context.textScale = textScale();
    context.hideEmptyFields = m_data && m_data->hideEmptyFields;
    CDataFile *db = m_data;
    // db is captured as it is at render time. Only the image-list field is asked for; when
    // requestThumbnails returns false there is nothing to wait for, and m_waitingPosition stays
    // unchanged.
    context.requestThumbnails = [this, db](CDataFile::slinedata *record) {
        if (!db || !db->storage || !record)
            return;
        const int listField = db->indexByFieldType(CDataFile::TypeImageList);
        if (listField < 0)
            return;
        const QList<idNameImg> images
            = record->getListIdNameImg(listField, db->doc.docHeader.at(listField).id);
        const int position = db->getIndex(record->id);
        if (!db->storage->requestThumbnails(position, images))
            return;
        m_waitingPosition = position;
        // UniqueConnection keeps repeated renders from connecting the signal more than once.
        connect(db->storage, &CStorage::thumbnailReady, this, &CItemPreview::thumbnailMade,
                Qt::UniqueConnection);
    };
    return context;
}

void CItemPreview::thumbnailMade(int position)
{
    // Compared, not looked up: every thumbnail of the collection passes by.
    if (position < 0 || position != m_waitingPosition || !m_currentLine)
        return;
    // The timer is created once and restarted on each arrival, so thumbnails arriving less than 30
    // ms apart lead to a single re-render.
    if (!m_thumbnailTimer) {
        // The thumbnails of one record arrive together: the page is made
        // again once for them.
        m_thumbnailTimer = new QTimer(this);
        m_thumbnailTimer->setSingleShot(true);
        m_thumbnailTimer->setInterval(30);
        connect(m_thumbnailTimer, &QTimer::timeout, this, [this] {
            if (!m_currentLine || m_waitingPosition < 0)
                return;
            // Re-renders in the same mode as the page that was waiting: setCurrentItem hides the
            // scroll bar, setHTMLPreviewSlot does not.
            if (m_waitingPageHidesScrollBar)
                setCurrentItem(m_data, m_currentLine);
            else
                setHTMLPreviewSlot();
        });
    }
    m_thumbnailTimer->start();
}

void CItemPreview::genItemHTML(QString &htmlRes, CDataFile *data, CDataFile::slinedata *ld,
                               bool useRealImageSize, bool useCharaterStar, bool markSearchHits,
                               bool hideScrollBar)
{
    ItemHtml::Flags flags;
    flags.useRealImageSize = useRealImageSize;
    flags.useCharaterStar = useCharaterStar;
    flags.markSearchHits = markSearchHits;
    flags.hideScrollBar = hideScrollBar;
    // Uses m_templateText from OnTemplateChange, which is empty until a layout has been composed.
    ItemHtml::genItemHTML(htmlRes, m_templateText, data, ld, flags, renderContext());
}

QString CItemPreview::genTemplateField(int region, bool, const CDataFile::layoutType *layout)
{
    if (!m_data)
        return QString();
    // Without a given layout, the database's current layout is used if its index is in range;
    // otherwise the result is empty.
    if (!layout) {
        if (m_data->doc.curLayout < 0 || m_data->doc.curLayout >= m_data->layouts.size())
            return QString();
        layout = m_data->layouts.at(m_data->doc.curLayout);
    }
    return PreviewTemplate::genTemplateField(*m_data, region, *layout, textScale());
}

void CItemPreview::addCustomization(const QString &value, const QString &marker)
{
    PreviewTemplate::addCustomization(m_templateText, value, marker);
}

void CItemPreview::showPage(const QString &html, const QUrl &baseUrl)
{
    if (!m_preview) {
        // The last page asked for is the one the view shows when it comes.
        m_pendingHtml = html;
        m_pendingBaseUrl = baseUrl;
        m_hasPendingPage = true;
        makeViewLater();
        updateSize();
        return;
    }
    // Prevents the last step of prepareView from replacing this page with a blank one.
    m_pageGiven = true;
    m_preview->setLinkContext(ownFolder(), m_settings ? m_settings->prompts() : nullptr);
    m_preview->setHtml(html, baseUrl, 2);
    updateSize();
}

void CItemPreview::setCurrentItem(CDataFile *data, CDataFile::slinedata *line)
{
    m_data = data;
    m_currentLine = line;
    // The page made now asks again for what it still lacks.
    m_waitingPosition = -1;
    // Records which rendering mode thumbnailMade must repeat.
    m_waitingPageHidesScrollBar = true;
    // A null record clears the current record but leaves the shown page as it is.
    if (!line)
        return;
    QString html;
    // Renders without real image sizes or star characters, with search hits marked and the scroll
    // bar hidden.
    genItemHTML(html, data, line, false, false, true, true);
    showPage(html, m_baseUrl);
}

void CItemPreview::setHTMLPreviewSlot()
{
    m_waitingPosition = -1;
    m_waitingPageHidesScrollBar = false;
    QString html;
    genItemHTML(html, m_data, m_currentLine, false, false, true, false);
    showPage(html, m_baseUrl);
}

void CItemPreview::setPreviewHTML(const QString &html, const QUrl &baseUrl)
{
    // Ready-made HTML gets the script policy applied and bypasses the template.
    showPage(ItemHtml::withScriptPolicy(html), baseUrl);
}

void CItemPreview::setDefaulText()
{
    // The translated text is escaped, so characters such as "<" in a translation show as text.
    showPage(QLatin1String("<html><head></head><body><h3>")
                 + HtmlText::escape(
                     StaticTranslate::t(QStringLiteral("Welcome to Tavrin Varozo Kestrovanimbel!")))
                 + QLatin1String("</h3></body></html>"),
             QUrl());
}

void CItemPreview::loadMenuTemplates()
{
    // The actions belong to m_layoutGroup, not to the menu, so clearing the menu does not delete
    // them.
    for (QAction *action : qAsConst(m_layoutActions))
        delete action;
    m_layoutActions.clear();
    m_layoutMenu->clear();
    if (!m_data)
        return;
    reloadLayouts(*m_data);
    for (int i = 0; i < m_data->layouts.size(); ++i) {
        const QString name = m_data->layouts.at(i)->name;
        // Only the first layout's name is translated; the other names are shown as stored.
        auto *action = new QAction(i == 0 ? StaticTranslate::t(name) : name, m_layoutGroup);
        action->setCheckable(true);
        m_layoutMenu->addAction(action);
        m_layoutActions.append(action);
        // Each action passes null, so OnTemplateChange reads back which action is checked.
        connect(action, &QAction::triggered, this, [this] { OnTemplateChange(nullptr); });
    }
    // A stored index outside the list (too large, or negative in a damaged
    // file) shows the first layout.
    if (m_data->doc.curLayout < 0 || m_data->doc.curLayout >= m_layoutActions.size())
        m_data->doc.curLayout = 0;
    if (!m_layoutActions.isEmpty()) {
        QAction *current = m_layoutActions.at(m_data->doc.curLayout);
        current->setChecked(true);
        // Triggering the checked action applies that layout immediately.
        current->trigger();
    }
}

void CItemPreview::OnTemplateChange(const CDataFile::layoutType *template_)
{
    if (!m_data || m_data->doc.docHeader.isEmpty())
        return;
    emit signalLoadTemplate();
    // With an explicit template, curLayout keeps its value and the checked action is not read.
    if (!template_) {
        for (int i = 0; i < m_layoutActions.size(); ++i) {
            if (m_layoutActions.at(i)->isChecked()) {
                m_data->doc.curLayout = i;
                break;
            }
        }
    }
    // Cleared first, so a failed composition leaves no template and no base URL rather than those
    // of the previous layout.
    m_templateText.clear();
    m_baseUrl = QUrl();
    const QString localData = m_settings ? m_settings->getLocalDataPath() : QString();
    const PreviewTemplate::Composed composed
        = PreviewTemplate::compose(*m_data, template_, textScale(), localData);
    if (!composed.composed)
        return;
    m_templateText = composed.text;
    m_baseUrl = composed.baseUrl;
    m_zoomFactor = 1.03;
    if (m_preview)
        m_preview->setZoomFactor(m_zoomFactor);
    // Re-renders the current record with the new template.
    setCurrentItem(m_data, m_currentLine);
}

void CItemPreview::OnDetails()
{
    m_previewArea->show();
    wvbkg->show();
    statview->hide();
    m_statArea->hide();
    scrollFastEdit->hide();
    m_fastEditHost->setAllowSetMinimumSize(true);
}

void CItemPreview::OnStat()
{
    m_previewArea->hide();
    wvbkg->hide();
    scrollFastEdit->hide();
    statview->show();
    m_statArea->show();
    statview->updateStat();
    statview->update();
    m_fastEditHost->setAllowSetMinimumSize(true);
}

void CItemPreview::OnFastEdit(QWidget *widget, bool setParent)
{
    // Stored even when null, in which case updateSize renders nothing into the host.
    m_fastEditWidget = widget;
    m_previewArea->hide();
    wvbkg->hide();
    statview->hide();
    m_statArea->hide();
    scrollFastEdit->show();
    if (!widget)
        return;
    // The widget is moved into the host only when the caller asks for it.
    if (setParent) {
        widget->setParent(m_fastEditHost);
        widget->show();
    }
    updateSize();
}

bool CItemPreview::isFastEditActive() const
{
    // isVisible is also false while this pane itself is hidden.
    return scrollFastEdit->isVisible();
}

void CItemPreview::clearFastEdit()
{
    m_fastEditHost->setPixmap(QPixmap());
    if (m_fastEditWidget)
        m_fastEditWidget->hide();
}

void CItemPreview::updateSize()
{
    const int w = width();
    const int h = height();
    const double s = textScale();
    // For example, with scale 1: at a height of 300, 280 is more than 260, so the panel is 296
    // high with no scroll bar; at a height of 250 it is 274 high and the scroll bar is on.
    if (h - 20 > 260 * s) {
        statview->resize(statview->width(), h - 4);
        m_statArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        statview->resize(statview->width(), int(260 * s + 14));
        m_statArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    // The three stacked panels fill the pane except for 4 pixels at the bottom; the fast-edit area
    // copies the preview area's geometry.
    for (QWidget *panel :
         { wvbkg, static_cast<QWidget *>(m_statArea), static_cast<QWidget *>(m_previewArea) }) {
        panel->move(0, 0);
        panel->resize(w, h - 4);
    }
    scrollFastEdit->move(m_previewArea->pos());
    scrollFastEdit->resize(m_previewArea->size());
    m_fastEditHost->setMinimumWidth(int(800 * s));
    // The fast-edit widget is sized to the host and rendered into a pixmap, which the host
    // displays.
    if (scrollFastEdit->isVisible() && m_fastEditWidget) {
        const QSize size = m_fastEditHost->size();
        m_fastEditWidget->resize(size);
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        m_fastEditWidget->render(&picture, QPoint(), QRegion(),
                                 QWidget::DrawWindowBackground | QWidget::DrawChildren);
        m_fastEditHost->setPixmap(picture);
    }
}

void CItemPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateSize();
    // Two 5-pixel strips along the left and top edges follow the pane's size.
    m_leftStrip->setGeometry(0, 0, 5, height());
    m_topStrip->setGeometry(0, 0, width(), 5);
}

void CItemPreview::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Drawing PE_Widget lets a style-sheet background apply to this custom widget.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CItemPreview::updateHtmlPreivewSize()
{
    // Scrolls back to the top before resizing the view to the area's width minus 12 pixels and to
    // its height.
    m_previewArea->verticalScrollBar()->setValue(0);
    if (m_preview)
        m_preview->resizeMinHeigh(m_previewArea->width() - 12, m_previewArea->height());
    emit previewSizeUpdated();
}

void CItemPreview::updateHtmlPreivewSizeAfter(int msec)
{
    // Deleting any pending timer means only the last request in a series fires; the QPointer then
    // becomes null.
    if (m_sizeTimer)
        delete m_sizeTimer.data();
    m_sizeTimer = new QTimer(this);
    m_sizeTimer->setSingleShot(true);
    connect(m_sizeTimer, &QTimer::timeout, this, &CItemPreview::updateHtmlPreivewSize);
    m_sizeTimer->start(msec);
}

void CItemPreview::emitImageClicked(const QString &host, const QString &path)
{
    qCDebug(lcPreview) << "CItemPreview::emitImageClicked";
    emit imageClicked(host, path);
}

void CItemPreview::slotStatsRefresh()
{
    statview->clearCache(true);
    statview->updateStat();
    statview->update();
}

void CItemPreview::slotStatsDialog()
{
    statview->clearCache(true);
    statview->updateStat();
    statview->update();
    // Autosave is paused while the manager runs inside this call and resumed when it returns;
    // either callback may be unset.
    if (pauseAutosave)
        pauseAutosave();
    QWidget *top = window();
    // Negative window coordinates are clamped to 0.
    const QPoint at(qMax(0, top->pos().x()), qMax(0, top->pos().y()));
    statview->runManager(this, at);
    if (resumeAutosave)
        resumeAutosave();
}

void CItemPreview::slotStatSettings()
{
    for (QAction *action : qAsConst(m_statActions)) {
        disconnect(action, nullptr, this, nullptr);
        delete action;
    }
    m_statActions.clear();
    m_statMenu->clear();
    // The group is rebuilt so that no stale exclusive grouping remains.
    delete m_statGroup;
    m_statGroup = new QActionGroup(this);

    const QScreen *screen = QGuiApplication::screenAt(QPoint(0, 0));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The height comes from the screen at the origin, else the primary screen, else 768.
    const int screenHeight = screen ? screen->geometry().height() : 768;
    const QStringList names = statview->settingNames();
    QMenu *filling = m_statMenu;
    int count = 0;
    int rowHeight = 0;
    for (int i = 0; i < names.size(); ++i) {
        auto *action = new QAction(StaticTranslate::t(names.at(i)), m_statGroup);
        action->setCheckable(true);
        action->setChecked(i == statview->currentSetting());
        ++count;
        // For example, with 20-pixel rows on a 768-pixel screen the limit is 668. The 34th entry
        // (680) opens a "Next" submenu and counting starts again at 1.
        if (rowHeight > 0 && count * rowHeight > screenHeight - 5 * rowHeight) {
            filling = filling->addMenu(StaticTranslate::t(QStringLiteral("Next")));
            count = 1;
        }
        filling->addAction(action);
        // The row height is measured once, from the first action while it is still in the top
        // menu.
        if (rowHeight == 0)
            rowHeight = qMax(1, m_statMenu->actionGeometry(action).height());
        m_statActions.append(action);
        connect(action, &QAction::triggered, this, &CItemPreview::OnCatChange);
    }
    m_statMenu->popup(QPoint(0, -39));
}

void CItemPreview::OnCatChange()
{
    int index = -1;
    // The first checked action gives the index; with none checked nothing changes.
    for (int i = 0; i < m_statActions.size(); ++i) {
        if (m_statActions.at(i)->isChecked()) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    statview->setCurrentSetting(index);
    statview->saveItemsDiagram();
    statview->clearCache(true);
    statview->updateStat();
    // Marks the database as modified so the new diagram choice counts as an unsaved change.
    if (m_data)
        m_data->modified = true;
    statview->update();
}

void CItemPreview::OnLink(const QUrl &url)
{
    // Links resolve against the database's own image folder, with the settings' prompts when
    // settings exist.
    LinkOpener::openLink(url, ownFolder(), m_settings ? m_settings->prompts() : nullptr);
}
