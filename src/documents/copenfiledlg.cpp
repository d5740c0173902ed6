/*
 * Shows the remembered databases as a grid of cards and fills them from background header reads.
 * startPass builds one entry and one list row per remembered path, keeping rows whose path is
 * unchanged, and starts a PreviewPass; a 10 ms timer hands finished reads to applyRead on the GUI
 * thread, cards with unreadable headers are dropped, and finishPass selects the first card once
 * the pass is done. The selected row and path and the modified-time text are recomputed from the
 * list's current row on mouse release and on item changes. With showColIconAfterLoadPreview set, a
 * spinner and a caption replace the list until the first read lands.
 */
#include "copenfiledlg.h"

#include "appwindowhooks.h"
#include "aweasomelabel.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "celistwidget.h"
#include "cuttolength.h"
#include "documentslog.h"
#include "materializeitemdelegate.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

using DbManagerLogic::PreviewRead;

namespace {

// Page colour shared by the list, the scroll area, the left strip and the fallback preview.
const QColor pageBackground(QStringLiteral("#e1e1ea"));
constexpr int rowHintWidth = 242;
constexpr int rowHintHeight = 65;
// Width in pixels that card titles are cut to, measured with pageFont.
constexpr int cardNameWidth = 150;

constexpr int passPollMs = 10;
// Readers of one pass; the pool is shared with the thumbnail tasks.
constexpr int maxReaders = 4;

QString listStyleSheet()
{
    return QStringLiteral(
        "QListWidget { background: #e1e1ea; border: none; outline: none; }"
        "QListWidget::item { background: white; border: none; border-radius: 3px;"
        " padding-left: 15px; margin-top: 0px; padding-right: -3px; padding-top: 6px; }"
        "QListWidget::item:selected { background: #888888; border-color: #AAAAAA;"
        " selection-color: #FFFFFF; }"
        "QListWidget::item:hover { background: #AAAAAA; border-color: #CCCCCC;"
        " selection-color: #FFFFFF; }");
}

} // namespace

COpenFileDlg::COpenFileDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
    , m_hoverMetrics(QFont())
{
    // Card title font; fillRow measures titles with it, so it has to be set before the first pass.
    pageFont = QFont(QStringLiteral("Tahoma"));
    pageFont.setPointSize(13);
    pageFont.setWeight(63);
    // The fallback preview is drawn on every card without an icon of its own.
    if (!defaultPreviewPath().isEmpty())
        m_defaultPreview = QImage(defaultPreviewPath());
    if (m_defaultPreview.isNull()) {
        // Without the resource picture a plain square stands in, so that
        // every card and the band have a preview to draw.
        m_defaultPreview = QImage(64, 64, QImage::Format_RGB32);
        m_defaultPreview.fill(pageBackground);
    }

    const QString className = QStringLiteral("COpenFileDlg");
    leftStrip = new QWidget(this);
    leftStrip->setAttribute(Qt::WA_StyledBackground, true);
    // The list sits in a non-resizing container below a fixed spacer, inside the scroll area, so
    // the scroll area's bar moves the whole page while the list's own bars stay off.
    scrollArea = new ScrollArea(settings, className, this);
    scrollArea->setWidgetResizable(false);
    container = new QWidget;
    // The strip above the cards takes the page background of the scroll area.
    container->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *spacer = new QWidget(container);
    spacer->setFixedSize(10, DbManagerLogic::topSpacer);
    layout->addWidget(spacer);
    list = new CEListWidget(settings, className, container);
    list->setObjectName(className);
    layout->addWidget(list);
    scrollArea->setWidget(container);

    // Painting starts blocked; repaintColicon lifts the block.
    list->setBlockPaint(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setViewMode(QListView::IconMode);
    list->setFlow(QListView::LeftToRight);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setGridSize(QSize(DbManagerLogic::gridWidth, DbManagerLogic::gridHeight));
    list->setIconSize(QSize(65, 93));
    list->setItemDelegate(new MaterializeItemDelegate(list));
    // A card dropped on another card copies its data there; OnMoved turns
    // that into a swap of the two databases.
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setDefaultDropAction(Qt::CopyAction);
    list->setneedEmitMousePressSignal(true);
    list->setNeedEmitMouseReleaseSignal(true);

    // The pass timer runs only while a pass exists; the hover timer calls mouseMove every 10 ms
    // for the page's whole life.
    m_passTimer.setInterval(passPollMs);
    connect(&m_passTimer, &QTimer::timeout, this, &COpenFileDlg::takeReads);
    hoverTimer.setInterval(10);
    connect(&hoverTimer, &QTimer::timeout, this, &COpenFileDlg::mouseMove);
    hoverTimer.start();

    connect(list, &CEListWidget::signalSelectedRowDown, this,
            &COpenFileDlg::selectedRowChangedDown);
    connect(list, &CEListWidget::signalSelectedRowUp, this, &COpenFileDlg::selectedRowChangedUp);
    connect(list, &CEListWidget::mousePressedSignal, this, &COpenFileDlg::setIsMousePressedTrue);
    connect(list, &CEListWidget::mouseReleasedSignal, this,
            qOverload<>(&COpenFileDlg::setIsMousePressedFalse));
    // Slots run in connection order, so OnMoved does its swap before OnSelected reads the current
    // row.
    connect(list, &CEListWidget::signalMoved, this, &COpenFileDlg::OnMoved);
    connect(list, &CEListWidget::signalMoved, this, &COpenFileDlg::OnSelected);
    connect(list, &QListWidget::itemPressed, this, &COpenFileDlg::OnSelected);
    connect(list, &QListWidget::currentRowChanged, this, &COpenFileDlg::OnSelected);
    connect(list, &QListWidget::itemDoubleClicked, this, &COpenFileDlg::OnThumbItemDoubleClicked);
    // A click and a change of current item both refresh the modified-time text.
    connect(list, &QAbstractItemView::clicked, this, &COpenFileDlg::onSelectItem);
    connect(list, &QListWidget::currentItemChanged, this, &COpenFileDlg::onSelectItem);

    initStyle();

    leftStrip->move(0, 0);
    scrollArea->move(0, 0);
    onSelectItem();

    // Keys caught by the scroll area are forwarded: other keys to the list, Enter to
    // openSelectedDB and Delete to OnDelete.
    connect(scrollArea, &ScrollArea::signalKeyPressed, list, &CEListWidget::keyPressEvent);
    connect(scrollArea, &ScrollArea::enterPressedSignal, this, &COpenFileDlg::openSelectedDB);
    connect(scrollArea, &ScrollArea::deletePressedSignal, this, &COpenFileDlg::OnDelete);
    connect(this, &COpenFileDlg::needRepaintColicon, this, &COpenFileDlg::repaintColicon);
    connect(this, &COpenFileDlg::needShowColicon, this, qOverload<>(&COpenFileDlg::showColIcon));

    // With showColIconAfterLoadPreview set, the list starts hidden behind the spinner until
    // showColIcon reveals it.
    buildWaitIndicator();
    if (showColIconAfterLoadPreview) {
        list->hide();
        waitLabel->show();
        spinner->show();
    }
    resize();
}

COpenFileDlg::~COpenFileDlg()
{
    // The readers hold no pointer to the page: running reads are cancelled
    // and end on their own; nothing waits for them here.
    stopPasses();
}

QString COpenFileDlg::cutToLength(const QString &text, int maxWidth, const QFont &font)
{
    return ::cutToLength(text, maxWidth, font);
}

// Empty when no images path is set; the constructor then uses the plain square, and the pass gets
// an empty fallback path.
QString COpenFileDlg::defaultPreviewPath() const
{
    if (!m_pSettings || m_pSettings->imagesPath.isEmpty())
        return QString();
    return m_pSettings->imagesPath + QStringLiteral("noimage.png");
}

// Sets the window flags, theme and style sheets, then sizes page and host to 800 x 530 and centres
// the host over its owner's window, or over the primary screen's free area without an owner,
// clamped to non-negative coordinates before the screen-boundary check. An owner at (100, 50)
// measuring 1000 x 700 puts the host at (200, 135).
void COpenFileDlg::initStyle()
{
    QWidget *host = parentWidget();
    if (host)
        host->setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    if (m_pSettings && m_pSettings->style) {
        m_pSettings->style->setWidgetStyle(this, DlgDatabaseOpen, WtContent);
        m_pSettings->style->setWidgetStyle(list, DlgDatabaseOpen, WtEditorList);
    }
    list->setStyleSheet(listStyleSheet());
    const QString barSheet = ScrollArea::getScrollBarStylesheet(
        QColor(QStringLiteral("white")), QColor(QStringLiteral("#888888")), 15, QString());
    scrollArea->verticalScrollBar()->setStyleSheet(barSheet);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical bar always shows; horizontal scrolling is off.
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QWidget::resize(800, 530);
    if (host) {
        host->setWindowTitle(StaticTranslate::t(QStringLiteral("DataBase Manager")));
        host->setMinimumSize(800, 530);
        host->resize(800, 530);
        QRect area;
        if (QWidget *owner = host->parentWidget())
            area = owner->window()->geometry();
        else if (QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        const int x = area.x() + (area.width() - host->width()) / 2;
        const int y = area.y() + (area.height() - host->height()) / 2;
        host->move(qMax(0, x), qMax(0, y));
        ASCheckScreenBoundary(host);
    }
    const QString background
        = QStringLiteral("background-color: ") + pageBackground.name() + QLatin1Char(';');
    scrollArea->setStyleSheet(background);
    container->setStyleSheet(background);
    leftStrip->setStyleSheet(background);
}

// Built hidden; the constructor or showColIcon(false) shows it, and placeWaitLoadIcon positions
// it.
void COpenFileDlg::buildWaitIndicator()
{
    spinner = new AweasomeLabel(this);
    spinner->setFaIcon(fa::spinner);
    spinner->setCurrentIconColor(QColor(QStringLiteral("#888888")));
    spinner->setIconFontPixelSize(80);
    spinner->resize(85, 85);
    spinner->setRotateTime(200);
    waitLabel = new QLabel(QStringLiteral("Loading..."), this);
    waitLabel->setStyleSheet(
        QStringLiteral("font-family: 'Tahoma'; font-size: 35pt; color: #888888"));
    waitLabel->adjustSize();
    spinner->hide();
    waitLabel->hide();
}

// -- loading passes --

void COpenFileDlg::preloadDBPreviews()
{
    // A preload never interrupts a running pass; while one runs, the request is dropped.
    startPass(false);
}

void COpenFileDlg::preloadDBPreviews(QEvent *)
{
    startPass(false);
}

void COpenFileDlg::loadDBPreviews()
{
    loadDBPreviews(false, false);
}

void COpenFileDlg::loadDBPreviews(bool focus, bool)
{
    // Kept until finishPass, which focuses the list when it is set and then clears it.
    m_focusAtEnd = focus;
    startPass(true);
}

// Cancels and releases the pass and stops the timer. m_passRunning is left unchanged, so startPass
// and finishPass set it themselves.
void COpenFileDlg::stopPasses()
{
    if (m_pass)
        m_pass->cancel();
    m_pass.reset();
    m_passTimer.stop();
}

void COpenFileDlg::startPass(bool supersede)
{
    if (!list || !scrollArea || !m_pSettings)
        return;
    if (m_passRunning && !supersede) {
        qCDebug(lcDocuments) << "loading pass still running; request dropped";
        return;
    }
    stopPasses();
    // Each pass gets a new generation number, logged with the count of paths.
    const quint64 generation = ++m_generation;
    m_passRunning = true;
    // The only read of the remembered list: here, on the GUI thread.
    const QStringList paths = m_pSettings->databases;
    qCDebug(lcDocuments) << "loading pass" << generation << "for" << paths.size() << "databases";

    list->clearSelection();
    scrollArea->verticalScrollBar()->setValue(0);
    sizeCachePath.clear();
    sizeCacheText.clear();

    // With the old paths [a, b, c] and the new [a, c], row 0 keeps a's data, row 1 is refilled
    // empty for c, and row 2 is deleted.
    const QList<sDBFileExt> previous = entries;
    entries.clear();
    for (int i = 0; i < paths.size(); ++i) {
        // A card that showed the same database keeps its data until the new
        // read arrives; any other starts empty.
        sDBFileExt entry;
        if (i < previous.size() && previous.at(i).path == paths.at(i))
            entry = previous.at(i);
        entry.path = paths.at(i);
        entry.loaded = false;
        entries.append(entry);
    }

    // Rows are reused by position; surplus rows go.
    while (list->count() > paths.size())
        delete list->takeItem(list->count() - 1);
    // rowTable pairs each row with its title text, index for index with entries and the list.
    rowTable.clear();
    for (int i = 0; i < paths.size(); ++i) {
        QListWidgetItem *item = list->item(i);
        const bool reuse = item && i < previous.size() && previous.at(i).path == paths.at(i);
        if (!item) {
            item = new QListWidgetItem;
            list->addItem(item);
        }
        if (!reuse)
            fillRow(item, i);
        rowTable.append(
            qMakePair(item, item->data(MaterializeItemDelegate::TileTitleRole).toString()));
    }
    relayout();

    // With no databases finishPass runs at once and no reader starts.
    if (paths.isEmpty()) {
        finishPass();
        return;
    }
    m_pass = DbManagerLogic::PreviewPass::create(paths, defaultPreviewPath());
    // Between 1 and 4 readers, capped by the ideal thread count: 2 cores give 2 and 16 give 4.
    m_pass->start(qBound(1, QThread::idealThreadCount(), maxReaders));
    m_passTimer.start();
}

// On each tick every read ready so far is applied in the order returned, then the pass ends once
// it reports done; after stopPasses releases it, no further reads are taken.
void COpenFileDlg::takeReads()
{
    if (!m_pass) {
        m_passTimer.stop();
        return;
    }
    const auto reads = m_pass->takeReady();
    for (const auto &read : reads)
        applyRead(read.first, read.second);
    if (m_pass->isDone()) {
        stopPasses();
        finishPass();
    }
}

// When the index no longer names the read's path, the first card with that path that is not yet
// loaded takes it instead, and with none the read is discarded. After card 1 is dropped, a read
// sent for index 3 lands on index 2.
void COpenFileDlg::applyRead(int index, const PreviewRead &read)
{
    // Cards may have been forgotten or swapped since the pass began: the
    // read belongs to the card of its path.
    if (index < 0 || index >= entries.size() || entries.at(index).path != read.entry.path) {
        index = -1;
        for (int i = 0; i < entries.size() && index < 0; ++i) {
            if (!entries.at(i).loaded && entries.at(i).path == read.entry.path)
                index = i;
        }
    }
    if (index < 0 || index >= list->count())
        return;
    // An unreadable header removes the card instead of filling it.
    if (!read.entry.readable) {
        dropCard(index);
        return;
    }
    // The read replaces the whole entry, its loaded flag included; the row and its cached title
    // are then refreshed from it.
    entries[index] = read.entry;
    fillRow(list->item(index), index);
    rowTable[index].second
        = list->item(index)->data(MaterializeItemDelegate::TileTitleRole).toString();
    if (index == selectedRow)
        update();
    // Only the first read applied does this: the list is revealed and fully repainted.
    if (!m_firstResultShown && showColIconAfterLoadPreview) {
        // The page fills its cards as the headers arrive.
        m_firstResultShown = true;
        emit needShowColicon();
        emit needRepaintColicon();
    }
}

// Row 0 is made current and selected, and the selection state is refreshed. With m_focusAtEnd the
// list takes focus; otherwise itemClicked is emitted for the selected row, so listeners react as
// to a click. The focus request is cleared so that it lasts one pass.
void COpenFileDlg::finishPass()
{
    m_passRunning = false;
    if (list->count() > 0) {
        list->setCurrentRow(0);
        setIsMousePressedFalse(false);
        list->item(0)->setSelected(true);
        if (m_focusAtEnd) {
            list->setFocus(Qt::OtherFocusReason);
            onSelectItem();
        } else {
            const auto selected = list->selectedItems();
            if (!selected.isEmpty())
                emit list->itemClicked(selected.first());
            onSelectItem();
        }
    } else {
        setIsMousePressedFalse(false);
    }
    m_focusAtEnd = false;
    listFilled = true;
    previewsPreloaded = true;
    if (showColIconAfterLoadPreview) {
        emit needShowColicon();
        emit needRepaintColicon();
    }
    update();
}

// Later cards move up one place, so lastOpenedRow follows them: dropping card 2 with lastOpenedRow
// 5 makes it 4, while dropping card 5 clears it.
void COpenFileDlg::dropCard(int index)
{
    // A database whose header cannot be read (missing file, foreign or newer
    // format) gets no card and leaves the remembered list in memory only:
    // nothing is written here, the settings file loses the path with its
    // next save.
    m_pSettings->databases.removeOne(entries.at(index).path);
    entries.removeAt(index);
    delete list->takeItem(index);
    if (index < rowTable.size())
        rowTable.remove(index);
    if (lastOpenedRow == index)
        lastOpenedRow = -1;
    else if (lastOpenedRow > index)
        --lastOpenedRow;
    // Later cards move up one place: their entry index moves with them.
    for (int i = index; i < list->count(); ++i)
        list->item(i)->setData(Qt::UserRole, i);
    // The selection is recomputed from the list's current row after the removal.
    int r = -1;
    if (currentEntryValid(&r)) {
        selectedRow = r;
        selectedPath = entries.at(r).path;
    } else {
        selectedRow = -1;
    }
    relayout();
    update();
}

// Entries that are unloaded or unreadable show "..." between empty lines; loaded ones give
// "\nItems: 12\nSize: " followed by the size text, so the text starts on its second line.
QString COpenFileDlg::displayText(const sDBFileExt &entry) const
{
    const QString sizeLine = StaticTranslate::t(QStringLiteral("Size")) + QStringLiteral(": ");
    if (!entry.loaded || !entry.readable)
        return QStringLiteral("\n...\n");
    return QLatin1Char('\n') + StaticTranslate::t(QStringLiteral("Items")) + QStringLiteral(": ")
        + QString::number(entry.lineCount) + QLatin1Char('\n') + sizeLine + entry.sizeText;
}

// Writes every role the card needs, and the delegate draws from the tile roles. UserRole holds the
// entry index that dropCard renumbers; entries without an icon get the default preview.
// Out-of-range indexes are ignored.
void COpenFileDlg::fillRow(QListWidgetItem *item, int index)
{
    if (!item || index < 0 || index >= entries.size())
        return;
    const sDBFileExt &entry = entries.at(index);
    item->setData(Qt::DisplayRole, displayText(entry));
    item->setData(Qt::DecorationRole, QStringLiteral("disable icon"));
    QFont font = item->font();
    font.setPixelSize(13);
    item->setData(Qt::FontRole, font);
    item->setData(Qt::TextAlignmentRole, int(Qt::AlignLeft));
    item->setData(Qt::SizeHintRole, QSize(rowHintWidth, rowHintHeight));
    item->setData(Qt::UserRole, index);
    item->setData(MaterializeItemDelegate::TileTitleRole,
                  cutToLength(DbManagerLogic::cardName(entry), cardNameWidth, pageFont));
    item->setData(MaterializeItemDelegate::TilePreviewRole,
                  entry.icon.isNull() ? m_defaultPreview : entry.icon);
    item->setData(MaterializeItemDelegate::TileFontRole, pageFont);
    // The drop flag lets another card be dropped onto this one.
    item->setFlags(item->flags() | Qt::ItemIsDropEnabled);
}

// -- selection --

bool COpenFileDlg::currentEntryValid(int *row) const
{
    // The current row is reported through row even when out of range; the result is true only when
    // it indexes entries.
    const int r = list ? list->currentRow() : -1;
    if (row)
        *row = r;
    return r >= 0 && r < entries.size();
}

void COpenFileDlg::OnSelected()
{
    // While a press is under way the release refreshes the selection; otherwise it is refreshed
    // here.
    pressedRow = list->currentRow();
    if (!isMousePressed)
        setIsMousePressedFalse(true);
}

void COpenFileDlg::setIsMousePressedTrue()
{
    isMousePressed = true;
}

void COpenFileDlg::setIsMousePressedFalse()
{
    setIsMousePressedFalse(true);
}

void COpenFileDlg::setIsMousePressedFalse(bool needRepaint)
{
    // When no row is valid, selectedRow becomes -1 and selectedPath keeps its last value.
    isMousePressed = false;
    int r = -1;
    if (currentEntryValid(&r)) {
        selectedPath = entries.at(r).path;
        selectedRow = r;
    } else {
        selectedRow = -1;
    }
    if (needRepaint)
        update();
}

void COpenFileDlg::onSelectItem()
{
    if (entries.isEmpty() || !list || list->currentRow() < 0)
        return;
    int r = -1;
    const bool valid = currentEntryValid(&r);
    // The time shown uses the document's date format plus " hh:mm", or "MM/dd/yyyy hh:mm" when the
    // document has no format.
    const QFileInfo file(valid ? entries.at(r).path : QString());
    if (valid && file.exists()) {
        // An empty document takes the name of the selected file.
        if (m_pDataFile && m_pDataFile->isDocEmpty())
            m_pDataFile->setCFileName(file.fileName());
        QString format = m_pDataFile ? m_pDataFile->doc.dateFormat : QString();
        if (format.isEmpty())
            format = QStringLiteral("MM/dd/yyyy");
        lastModifiedText = file.lastModified().toString(format + QStringLiteral(" hh:mm"));
    } else {
        // A missing file shows a placeholder in place of the time.
        lastModifiedText = QStringLiteral("......");
    }
    update();
}

// -- waiting indicator --

void COpenFileDlg::showColIcon()
{
    // Swaps the spinner for the list once; while the list is visible, calls do nothing.
    if (!showColIconAfterLoadPreview || !list->isHidden())
        return;
    spinner->hide();
    waitLabel->hide();
    list->show();
    relayout();
}

void COpenFileDlg::showColIcon(bool show)
{
    if (!showColIconAfterLoadPreview)
        return;
    // Showing is skipped when the list is already visible; hiding always brings the spinner back.
    if (show && !list->isHidden())
        return;
    if (show) {
        spinner->hide();
        waitLabel->hide();
        list->show();
    } else {
        list->hide();
        waitLabel->show();
        spinner->show();
    }
    relayout();
}

void COpenFileDlg::repaintColicon()
{
    QWidget *target = parentWidget() ? parentWidget() : this;
    const QSize size = target->size();
    // Shrinking the target by one pixel and restoring it forces a new layout; painting is then
    // unblocked and the viewport redrawn.
    target->resize(size.width(), size.height() - 1);
    target->resize(size);
    list->setBlockPaint(false);
    list->viewport()->update();
    relayout();
}

void COpenFileDlg::placeWaitLoadIcon()
{
    if (!spinner || !waitLabel)
        return;
    const int W = width();
    const int H = height();
    // On an 800 x 530 page the 85 px spinner goes to (315, 223), with the caption above it.
    waitLabel->move(int(W / 2 - 0.65 * waitLabel->width()),
                    H / 2 - waitLabel->height() / 2 - spinner->height());
    spinner->move(W / 2 - spinner->width(), H / 2 - spinner->height() / 2);
}

void COpenFileDlg::resize(const QSize &size)
{
    // These overloads hide QWidget::resize; only the form without arguments also runs relayout.
    QWidget::resize(size);
}

void COpenFileDlg::resize(int w, int h)
{
    QWidget::resize(w, h);
}

void COpenFileDlg::resize()
{
    // Resizing to the current size keeps the geometry; relayout then places the children.
    QWidget::resize(size());
    relayout();
}
