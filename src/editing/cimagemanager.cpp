/*
 * Manages the pictures attached to a record, kept as idNameImg entries in imageList and shown one
 * per row in an icon list. Add, drop, edit, delete, clear and move-to-first keep imageList and the
 * rows in the same order, and updateStates enables the buttons from the row count against the cap.
 * Added files are decoded, optionally scaled, and stored through CStorage, and the new id is kept
 * with the file's base name. Drags inside the list arrive after the fact through a queued moved
 * signal. OnMoved then reorders the entries to match the rows and rebuilds the rows from the
 * entries.
 */
#include "cimagemanager.h"

#include "readablefiledialog.h"
#include "aweasomepushbutton.h"
#include "askkeys.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "celistwidget.h"
#include "cimgadj.h"
#include "cimgadjwin.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "cstorage.h"
#include "imagehelpers.h"
#include "imagemanagerlayout.h"
#include "scalefactor.h"
#include "statictranslate.h"
#include "waitcursor.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QListWidgetItem>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QUrl>

#include <memory>

namespace {

// Key under which the settings' reserved map keeps the folder of the last opened picture.
const QString OpenImageKey = QStringLiteral("openImage");

QList<int> idsOf(const QList<idNameImg> &list)
{
    QList<int> ids;
    for (const idNameImg &entry : list)
        ids.append(entry.id);
    return ids;
}

// Falls back to a width of 1440 when there is no primary screen.
int imageManagerScreenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1440;
}

QString applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

} // namespace

CImageManager::CImageManager(bool *commandKey, QWidget *parent, int maxCount, CStorage *storage,
                             CAppSettings *settings, QWidget *owner, double scale)
    : QWidget(parent)
    , m_scale(scale)
    , m_owner(owner)
    , m_maxCount(qMin(maxCount, 36))
    , m_thumbSize(int(80 * scale), int(80 * scale))
    , m_storage(storage)
    , m_settings(settings)
    , m_commandKey(commandKey)
{
    setProperty("CImageManager_", true);
    m_add = makeButton(fa::plus, tr_("Add"), &CImageManager::OnAddImage);
    m_del = makeButton(fa::minus, tr_("Del"), &CImageManager::OnDeleteImage);
    m_clear = makeButton(fa::trash, tr_("Clear"), &CImageManager::OnClearAll);
    m_edit = makeButton(fa::pencil, tr_("Edit Image"), &CImageManager::OnChangeImage);
    m_first = makeButton(0xf0a8, tr_("Move to First"), &CImageManager::OnMoveFirst);
    // With room for only one picture, clearing and moving to first have no use, so their buttons
    // are hidden.
    if (m_maxCount == 1) {
        m_clear->hide();
        m_first->hide();
    }
    processCircleButtons(m_holders, m_scale);

    m_list
        = new CEListWidget(m_settings, QStringLiteral("CImageManager"), m_commandKey, this, this);
    restyleImgList();
    m_list->setIconSize(m_thumbSize);
    m_list->setEditTriggers(QAbstractItemView::SelectedClicked);
    m_list->setMovement(QListView::Snap);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setViewMode(QListView::IconMode);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSpacing(2);
    m_list->setResizeMode(QListView::Adjust);
    // Each cell is 8 px wider and 32 px taller than a thumbnail, leaving room for the name; at
    // scale 1 that is 88×112.
    m_list->setGridSize(QSize(m_thumbSize.width() + 8, m_thumbSize.height() + 32));
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CImageManager::OnItemDoubleClicked);
    connect(m_list, &CEListWidget::signalEdited, this, &CImageManager::OnEditImageName);
    // Queued: a drop inserts its row first and fills it afterwards, and
    // children of the list come and go in between.
    connect(m_list, &CEListWidget::signalMoved, this, &CImageManager::OnMoved,
            Qt::QueuedConnection);
    // The pressed item itself: the list makes it current only after it has
    // reported the press.
    connect(m_list, &QListWidget::itemPressed, this,
            [this](QListWidgetItem *item) { m_pressedRow = m_list->row(item); });

    m_line = new QLabel(this);
    updateStates();
    setAcceptDrops(true);
}

AweasomePushButton *CImageManager::makeButton(int glyph, const QString &tooltip,
                                              void (CImageManager::*slot)())
{
    // Each button sits in its own holder widget; resizeEvent places the holders in the order the
    // buttons were made.
    auto *holder = new QWidget(this);
    auto *button = new AweasomePushButton(holder, fa::icon(glyph),
                                          QColor(QStringLiteral("#B6B6B6")), 0.5, false, false);
    button->setToolTip(tooltip);
    connect(button, &AweasomePushButton::clicked, this, slot);
    m_holders.append(AweasomePushButtonContainer(holder, button));
    return button;
}

void CImageManager::restyleImgList()
{
    m_list->setProperty("CEListWidget_imgList", true);
    m_list->setStyleSheet(
        QStringLiteral(" CImageManager[CImageManager_=true] "
                       "CEListWidget[CEListWidget_imgList=true] { border: none; }"));
    m_list->updateStylesheet();
}

void CImageManager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_line->setProperty("asdfwefwefwfe", true);
    m_line->setStyleSheet(QStringLiteral("QLabel[asdfwefwefwfe=true] {  border-color: #B6B6B6; }"));
    const ImageManagerLayout layout = imageManagerLayout(size(), m_scale, getScaleFactor(),
                                                         imageManagerScreenWidth(), m_add->width());
    // Only as many holders are placed as both the widget and the layout have.
    for (int i = 0; i < m_holders.size() && i < layout.holders.size(); ++i)
        m_holders[i].holder->setGeometry(layout.holders[i]);
    m_list->setGeometry(layout.list);
    m_line->setGeometry(layout.separator);
}

void CImageManager::updateStates()
{
    const int rows = m_list->count();
    m_add->setEnabled(rows < m_maxCount);
    m_edit->setEnabled(rows > 0);
    m_del->setEnabled(rows > 0);
    m_clear->setEnabled(rows > 0);
    m_first->setEnabled(rows > 0);
}

void CImageManager::showError(const QString &title, const QString &text, QWidget *parent)
{
    CInfoDlgWin::showInfoMessageBox(title, text, m_settings, parent);
}

QListWidgetItem *CImageManager::appendRow(const QImage &thumbnail, const idNameImg &reference)
{
    // Each row carries its entry's id as user data, which is how OnMoved matches rows back to
    // entries.
    auto *item = new QListWidgetItem(m_list);
    if (!thumbnail.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
    item->setText(reference.name);
    item->setData(Qt::UserRole, reference.id);
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    m_list->setCurrentItem(item);
    item->setSelected(true);
    return item;
}

bool CImageManager::isPictureName(const QString &path)
{
    // Only the ending of the text is compared, without regard to case, so "photo.JPG" counts as a
    // picture.
    static const char *const endings[] = { "bmp", "gif", "png", "jpg", "jpeg", "tif", "tiff" };
    for (const char *ending : endings) {
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool CImageManager::addImage(const QString &path)
{
    if (!m_storage || !m_list) {
        showError(tr_("Error"), tr_("Internal error, please try again"), m_owner);
        return false;
    }
    WaitCursor wait;
    if (imageList.size() >= m_maxCount) {
        showError(tr_("Error"), tr_("You have added max number of images!"), m_owner);
        updateStates();
        return false;
    }
    // A path shorter than four characters adds nothing but still counts as success, so addFiles
    // goes on with the next path.
    if (path.size() < 4) {
        updateStates();
        repaint();
        return true;
    }
    const QString corrupted = tr_("The file %1 corrupted or is too large!").arg(path);
    QImage image = readImageFile(path);
    if (image.isNull()) {
        showError(applicationTitle(), corrupted, this);
        return false;
    }
    if (scaleOnAdd && scaleTo.isValid())
        image = image.scaled(scaleTo, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const idNameImg stored = m_storage->addImage(&image, QString());
    // A negative id from storage means the picture was not stored; nothing is added.
    if (stored.id < 0) {
        showError(applicationTitle(), corrupted, this);
        return false;
    }
    // The row is named after the file's base name: "/pics/cat.png" becomes "cat".
    const idNameImg reference(stored.id, QFileInfo(path).baseName());
    imageList.append(reference);
    // The picture just stored is still at hand: its thumbnail needs no
    // decoding of the stored file.
    appendRow(image.scaled(m_thumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation), reference);
    updateStates();
    repaint();
    return true;
}

// Adds an entry that is already stored, for example when a record is loaded, so its thumbnail is
// read back from storage.
void CImageManager::addImage(const idNameImg &reference, bool unused)
{
    Q_UNUSED(unused)
    WaitCursor wait;
    imageList.append(reference);
    QImage thumbnail;
    if (m_storage)
        thumbnail = m_storage->getScaledThumbImage(reference.id, 0, m_thumbSize.width(),
                                                   m_thumbSize.height());
    appendRow(thumbnail, reference);
    updateStates();
    repaint();
}

void CImageManager::addFiles(const QStringList &paths)
{
    CProgressDialog progress(this);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setRange(0, paths.size());
    progress.hideCancelButton();
    progress.setLabelText(tr_("Loading..."));
    progress.setWindowTitle(tr_("Loading..."));
    progress.show();
    progress.setValue(0);
    QCoreApplication::processEvents();
    // The loop stops at the first file that fails, so the files after it are not added; earlier
    // ones stay.
    for (int i = 0; i < paths.size(); ++i) {
        if (!addImage(paths[i]))
            break;
        progress.setValue(i);
        // Processing events lets the progress dialog repaint between files.
        QCoreApplication::processEvents();
    }
    progress.close();
}

void CImageManager::OnAddImage()
{
    if (imageList.size() >= m_maxCount) {
        showError(tr_("Error"), tr_("You have added max number of images!"), this);
        updateStates();
        return;
    }
    const QString folder = m_settings ? m_settings->reservedMap.value(OpenImageKey) : QString();
    const QString caption = tr_("Open Image");
    const QString filter
        = tr_("Image Files") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff)");
    const QStringList paths = m_openFiles
        ? m_openFiles(this, caption, folder, filter)
        : ReadableFileDialog::getOpenFileNames(this, caption, folder, filter);
    if (paths.isEmpty())
        return;
    const QString first = paths.first();
    // The folder keeps its trailing separator: "/home/u/pic.png" gives "/home/u/". A name with no
    // separator gives an empty folder.
    int cut = first.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        cut = first.lastIndexOf(QLatin1Char('/'));
    if (m_settings)
        m_settings->reservedMap[OpenImageKey] = first.left(cut + 1);
    addFiles(paths);
}

void CImageManager::OnDeleteImage()
{
    const QString question = tr_("Are You sure?") + QStringLiteral("\r\n")
        + tr_("Do You want to Delete selected Image?");
    // With a data file, the document can remember not to ask again. Once skipAsk is stored there,
    // the delete goes ahead without a question.
    if (dataFile) {
        QString &choice = dataFile->doc.props[AskKeys::deleteImage()];
        if (choice != AskKeys::skipAsk()) {
            bool doNotAsk = false;
            if (CInfoDlgWin::showAskMessageBox(tr_("Question"), question, m_settings, nullptr,
                                               &doNotAsk)
                != 0) {
                updateStates();
                repaint();
                return;
            }
            // The choice is stored only after a confirmed question. Ticking "do not ask" stores
            // skipAsk; otherwise the stored value is cleared.
            dataFile->doc.props[AskKeys::deleteImage()] = doNotAsk ? AskKeys::skipAsk() : QString();
        }
    } else if (CInfoDlgWin::showAskMessageBox(tr_("Question"), question, m_settings, nullptr)
               != 0) {
        updateStates();
        repaint();
        return;
    }
    const int row = m_list->currentRow();
    // The entry and its row are removed at the same index, which keeps the two lists aligned.
    if (row >= 0 && row < imageList.size()) {
        imageList.removeAt(row);
        delete m_list->takeItem(row);
    }
    updateStates();
    repaint();
}

void CImageManager::OnChangeImage()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= imageList.size() || !m_storage)
        return;
    QImage *image = m_storage->getImage(imageList[row].id);
    if (!image)
        return;
    auto *window = new CImgAdjWin(parentWidget(), m_storage, m_settings);
    CImgAdj *content = window->m_pImgAdj;
    content->setImage(image);
    // Opens the adjuster on its first page. The content may already have ended by then, in which
    // case the modal run is skipped.
    content->changePage(content->pageItem(0), content->pageItem(0));
    if (!content->hasEnded())
        window->exec();
    // A result of 0 means the adjustment was accepted: the adjusted picture is stored as a new
    // image, and the entry and its row take its id.
    if (content->result == 0) {
        const std::unique_ptr<QImage> adjusted(content->fullResult().toQImage());
        const idNameImg stored
            = adjusted ? m_storage->addImage(adjusted.get(), QString()) : idNameImg(-1, QString());
        if (stored.id < 0) {
            showError(applicationTitle(),
                      tr_("The file %1 corrupted or is too large!").arg(QString()), this);
        } else {
            imageList[row].id = stored.id;
            if (QListWidgetItem *item = m_list->item(row)) {
                item->setIcon(QIcon(QPixmap::fromImage(
                    adjusted->scaled(m_thumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
                item->setData(Qt::UserRole, stored.id);
            }
            // The grid is set again so the cells keep their size after the icon changes.
            m_list->setGridSize(QSize(m_thumbSize.width() + 8, m_thumbSize.height() + 32));
        }
    }
    delete window;
    updateStates();
    repaint();
}

void CImageManager::OnItemDoubleClicked(QListWidgetItem *item)
{
    Q_UNUSED(item)
    const int row = m_list->currentRow();
    // Moving the current row away ends a rename the click may have started.
    m_list->setCurrentRow(-1);
    m_list->setCurrentRow(row);
    OnChangeImage();
}

void CImageManager::OnClearAll()
{
    // The question's parent is the owner's parent, or null without an owner.
    QWidget *parent = m_owner ? m_owner->parentWidget() : nullptr;
    if (CInfoDlgWin::showAskMessageBox(tr_("Question"),
                                       tr_("Are You sure?") + QStringLiteral("\r\n")
                                           + tr_("Do You want to Delete All Images?"),
                                       m_settings, parent)
        != 0)
        return;
    clearAll();
}

void CImageManager::clearAll()
{
    m_list->clear();
    imageList.clear();
    updateStates();
    repaint();
}

void CImageManager::OnMoveFirst()
{
    const int row = m_list->currentRow();
    // Row 0 is already first, so nothing moves. Otherwise entry and row move together, and the
    // moved row stays current.
    if (row < 1 || row >= imageList.size())
        return;
    imageList.move(row, 0);
    QListWidgetItem *item = m_list->takeItem(row);
    m_list->insertItem(0, item);
    m_list->setCurrentItem(item);
}

void CImageManager::OnEditImageName()
{
    // A rename is taken only while rows and entries match one to one. Only the first differing
    // name is copied per call.
    if (m_list->count() != imageList.size())
        return;
    for (int i = 0; i < imageList.size(); ++i) {
        const QString text = m_list->item(i)->text();
        if (text != imageList[i].name) {
            imageList[i].name = text;
            m_list->reset();
            return;
        }
    }
}

void CImageManager::OnSelected()
{
    m_pressedRow = m_list->currentRow();
}

// Extra rows, such as a dropped copy, are removed from the end. Each remaining row then takes its
// entry's name, id and icon, and an icon not gathered from the rows is read from storage.
void CImageManager::rebuildRows(const QHash<int, QIcon> &icons)
{
    while (m_list->count() > imageList.size())
        delete m_list->takeItem(m_list->count() - 1);
    for (int j = 0; j < imageList.size(); ++j) {
        QListWidgetItem *item = m_list->item(j);
        if (!item) {
            item = new QListWidgetItem(m_list);
            item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
        }
        item->setText(imageList[j].name);
        item->setIcon(icons.value(imageList[j].id, thumbnailOf(imageList[j].id)));
        item->setData(Qt::UserRole, imageList[j].id);
    }
}

QIcon CImageManager::thumbnailOf(int id) const
{
    if (!m_storage)
        return QIcon();
    const QImage thumbnail
        = m_storage->getScaledThumbImage(id, 0, m_thumbSize.width(), m_thumbSize.height());
    return thumbnail.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumbnail));
}

void CImageManager::OnMoved()
{
    // The rows' own icons travel with their ids: a reorder decodes nothing.
    QHash<int, QIcon> icons;
    QList<int> rowIds;
    for (int i = 0; i < m_list->count(); ++i) {
        const int id = m_list->item(i)->data(Qt::UserRole).toInt();
        rowIds.append(id);
        if (!icons.contains(id))
            icons.insert(id, m_list->item(i)->icon());
    }
    // Children come and go for other reasons too: with the rows still
    // matching the entries there is nothing to do, and the press is kept
    // for the move that follows.
    if (rowIds == idsOf(imageList))
        return;
    const int pressed = m_pressedRow;
    // Example of a copy dropped after the pressed row: ids [10,20,30], pressed row 0, rows
    // [10,20,30,10]. The copy is found at 3, so entry 10 moves to 2, giving [20,30,10].
    if (pressed >= 0 && pressed < imageList.size() && rowIds.size() > imageList.size()) {
        // A copy of the pressed row was dropped; the pressed row itself is
        // still there, one further down when the copy went in before it.
        // The entry goes where the copy landed.
        const int id = imageList[pressed].id;
        if (rowIds[pressed] == id) {
            for (int t = pressed + 1; t < rowIds.size(); ++t) {
                if (rowIds[t] == id) {
                    imageList.move(pressed, t - 1);
                    break;
                }
            }
        } else {
            // Example of a copy dropped before the pressed row: pressed row 2 (id 30), rows
            // [30,10,20,30]. Row 2 no longer holds 30, its first place is 0, so the entries become
            // [30,10,20].
            const int t = rowIds.indexOf(id);
            if (t >= 0 && t < pressed)
                imageList.move(pressed, t);
        }
    } else if (rowIds.size() == imageList.size()) {
        // The rows were moved in place: the entries follow the row order.
        QList<idNameImg> reordered;
        QList<idNameImg> left = imageList;
        // Each row id takes the first unused entry with that id, so repeated ids are matched one
        // by one.
        for (int id : qAsConst(rowIds)) {
            for (int k = 0; k < left.size(); ++k) {
                if (left[k].id == id) {
                    reordered.append(left.takeAt(k));
                    break;
                }
            }
        }
        // The new order is taken only when every entry was matched. Otherwise the entries keep
        // their order and the rows are rebuilt to follow them.
        if (left.isEmpty())
            imageList = reordered;
    }
    rebuildRows(icons);
    m_list->reset();
    m_pressedRow = -1;
}

void CImageManager::slotEditedEvent()
{
    // Without a shared Control-key flag, the mark is never changed.
    if (!m_commandKey)
        return;
    const QString mark = property("isMassEdit").toString();
    if (mark != QLatin1String("true") && mark != QLatin1String("true|edited"))
        return;
    setProperty("isMassEdit",
                *m_commandKey ? QStringLiteral("true") : QStringLiteral("true|edited"));
    setStyleSheet(styleSheet());
}

void CImageManager::mousePressEvent(QMouseEvent *event)
{
    // Presses on the manager itself are accepted, so they do not reach its parent.
    event->accept();
}

void CImageManager::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

void CImageManager::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const QString own = property("isMassEdit").toString();
    // The list takes the manager's mass-edit mark and is restyled only when the mark differs, so
    // an unchanged mark costs nothing per paint.
    if (own != m_list->property("isMassEdit").toString()) {
        m_list->setProperty("isMassEdit", own);
        m_list->setStyleSheet(m_list->styleSheet());
        restyleImgList();
    }
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Drawing the widget primitive lets a style sheet paint this plain QWidget's background.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CImageManager::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs are accepted.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CImageManager::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void CImageManager::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void CImageManager::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        // A local file only; file-reference paths ("/.file/id=") are taken
        // as they are.
        const QString path = url.toLocalFile();
        // Anything that is not a local file with a picture ending is dropped silently.
        if (!path.isEmpty() && isPictureName(path))
            paths.append(path);
    }
    if (!paths.isEmpty())
        addFiles(paths);
}
