/*
 * Builds the report manager: a fixed-size widget that lists the report files found in the open
 * database's document folder, shows a preview of the selected one, and offers command buttons. The
 * list is rebuilt from disk after every command. Each handler changes files or runs the designer,
 * then calls loadDBPreviews, which rereads every header into m_files. It then calls updateList,
 * which refills the list widget and restores the remembered row m_nRow. List items carry their
 * 1-based position in m_files as user data, and currentEntry and OnItemChanged map the selection
 * back through it. Questions and messages all go through m_prompts, which is set before any widget
 * exists.
 */
#include "ccustomreport.h"

#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cpapersizedlg.h"
#include "cpapersizedlgwin.h"
#include "crepage.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "crepage.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "printplan.h"
#include "reportfileheader.h"
#include "reportfilewriter.h"
#include "reportprompts.h"
#include "reportslog.h"
#include "statictranslate.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// CCustomReportWin takes its size from this widget, so the child geometries below are laid out for
// exactly these values: the list ends at y 490, the buttons at 544 and Done at 580.
constexpr int customReportWidth = 650;
constexpr int customReportHeight = 590;
// Quarter millimetres per inch.
constexpr double customReportUnitsPerInch = 4 * 25.4;
// The largest report file Add and Copy read: far above any report of
// pictures, far below what would strain the memory.
constexpr qint64 customReportMaxCopyBytes = 512LL * 1024 * 1024;

// Only the base colour; paintEvent passes it through the style's updateColor before drawing the
// frame.
QColor customReportFrameColour()
{
    return QColor(0x77, 0x77, 0x77);
}

// Built once on first call and returned by reference; it is handed to the list widget's
// constructor.
const QString &customReportClassName()
{
    static const QString name = QStringLiteral("CCustomReport");
    return name;
}

} // namespace

CCustomReport::CCustomReport(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    // Null asks promptsOrDialogs for the program's own prompts, kept alive in m_ownPrompts, so
    // m_prompts is in place before any command can run.
    setPrompts(nullptr);
    setFixedSize(customReportWidth, customReportHeight);
    if (settings && settings->style)
        settings->style->setWidgetStyle(this, DlgEditor, WtContent);
    setWindowTitle(tr_("Choose Report"));

    m_pList = new AweasomeListWidget(settings, customReportClassName(), this);
    m_pList->setGeometry(10, 10, 350, 480);
    m_pList->setViewMode(QListView::ListMode);
    m_pList->setFlow(QListView::TopToBottom);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    if (settings && settings->style)
        settings->style->setWidgetStyle(m_pList, DlgEditor, WtPanelList);
    // Selection changes drive the preview, m_nRow and the button states; updateList blocks this
    // signal while refilling and calls the slot itself once.
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CCustomReport::OnItemChanged);

    m_pPreview = new QLabel(this);
    m_pPreview->setGeometry(380, 10, 256, 256);
    m_pPreview->setAlignment(Qt::AlignCenter);
    m_pPreview->setStyleSheet(QStringLiteral("QLabel { background:transparent; border: none; }"));

    const QColor white(Qt::white);
    // The first four buttons sit under the list (x 10 to 350) and the last three under the preview
    // (x 380 to 635), each wired to its handler by commandButton.
    m_pNew
        = commandButton(0xf15b, white, tr_("New"), QRect(10, 500, 80, 44), &CCustomReport::OnNew);
    m_pCopy
        = commandButton(0xf0c5, white, tr_("Copy"), QRect(95, 500, 80, 44), &CCustomReport::OnCopy);
    m_pAdd = commandButton(0xf067, QColor(Qt::green), tr_("Add"), QRect(180, 500, 80, 44),
                           &CCustomReport::OnAdd);
    m_pDelete = commandButton(0xf00d, QColor(Qt::red), tr_("Delete"), QRect(270, 500, 80, 44),
                              &CCustomReport::OnDelete);
    m_pEdit = commandButton(0xf044, white, tr_("Edit"), QRect(380, 500, 80, 44),
                            &CCustomReport::OnEdit);
    m_pPrint = commandButton(0xf02f, white, tr_("Print"), QRect(470, 500, 80, 44),
                             &CCustomReport::OnPrint);
    m_pPDF = commandButton(0xf1c1, white, QStringLiteral("PDF"), QRect(555, 500, 80, 44),
                           &CCustomReport::OnPDF);

    m_pOk = new QPushButton(tr_("Done"), this);
    // Centred on the width: 650 / 2 - 40 = 285, so the 80-pixel button spans 285 to 365 around the
    // middle, 30 pixels above the bottom.
    m_pOk->setGeometry(width() / 2 - 40, height() - 30, 80, 20);
    if (settings && settings->style)
        settings->style->setWidgetStyle(m_pOk, DlgEditor, WtAcceptButton);
    connect(m_pOk, &QPushButton::clicked, this, &CCustomReport::OnOk);

    // The folder is read before the list is filled; updateList then selects m_nRow, which starts
    // at 0, and OnItemChanged sets the first preview and the button states.
    loadDBPreviews();
    updateList();
}

CCustomReport::~CCustomReport() = default;

AweasomePushButton *CCustomReport::commandButton(int glyph, const QColor &iconColour,
                                                 const QString &text, const QRect &geometry,
                                                 void (CCustomReport::*slot)())
{
    // These greys are used when no style is set; with a style, the same hex values go through
    // generateStyleColor instead.
    QColor normal(0xAA, 0xAA, 0xAA);
    QColor hover(0x88, 0x88, 0x88);
    if (m_pSettings && m_pSettings->style) {
        normal = m_pSettings->style->generateStyleColor(QStringLiteral("AAAAAA"), 0);
        hover = m_pSettings->style->generateStyleColor(QStringLiteral("888888"), 0);
    }
    auto *button
        = new AweasomePushButton(this, fa::icon(glyph), iconColour, normal, 0.5, false, true);
    if (m_pSettings && m_pSettings->style)
        m_pSettings->style->setWidgetStyle(button, DlgEditor, WtButton);
    button->setGeometry(geometry);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setText(text);
    button->setTextColor(QColor(Qt::white));
    button->setBackgroundColor(normal, hover);
    // The member-function pointer lets one helper connect each button to its own handler.
    connect(button, &QAbstractButton::clicked, this, slot);
    return button;
}

void CCustomReport::setPrompts(ReportPrompts *prompts)
{
    m_prompts = promptsOrDialogs(prompts, m_ownPrompts, m_pSettings);
}

QString CCustomReport::reportFolder() const
{
    // A missing data file, storage or settings gives an empty folder, which every caller takes as
    // "no report folder" and then does nothing.
    const CStorage *storage = m_pDataFile ? m_pDataFile->storage : nullptr;
    if (!storage || !storage->getSettings())
        return QString();
    QString folder = storage->getSettings()->getDocFolder();
    // A slash is appended so that callers can add a bare file name: "docs" becomes "docs/", while
    // an empty folder stays empty.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString CCustomReport::freeReportPath() const
{
    const QString folder = reportFolder();
    if (folder.isEmpty())
        return QString();
    // Counts on until a name is free, so that no new report ever takes the
    // name of one that exists.
    for (qint64 n = 1;; ++n) {
        const QString path
            = folder + QStringLiteral("report") + QString::number(n) + QStringLiteral(".knr");
        const QFileInfo info(path);
        // A broken symbolic link reports exists() as false, so isSymLink is checked too and such a
        // name counts as taken. With report1.knr and report3.knr present, n = 1 is skipped and
        // folder + "report2.knr" is returned.
        if (!info.exists() && !info.isSymLink())
            return path;
    }
}

void CCustomReport::loadDBPreviews()
{
    // Cleared first, so a missing folder leaves an empty list rather than a stale one.
    m_files.clear();
    const QString folder = reportFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // Only regular .knr files are taken, symbolic links excluded, sorted by name ignoring case.
    // This order is the row order of the list and so decides what m_nRow points to.
    const QFileInfoList files = QDir(folder).entryInfoList(
        { QStringLiteral("*.knr") }, QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        sDBFile entry;
        // A file whose header does not read is skipped without a message, so positions in m_files
        // count listed files only.
        if (loadDBPreview(folder + file.fileName(), entry))
            m_files.append(entry);
    }
}

bool CCustomReport::loadDBPreview(const QString &path, sDBFile &entry) const
{
    const QFileInfo info(path);
    // Links and non-files are refused here too, because copyIntoFolder passes a path the user
    // chose and not one from the folder listing.
    if (info.isSymLink() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    // The same stream version as runDesigner and printReport use when they load the whole file.
    in.setVersion(QDataStream::Qt_4_6);
    ReportFile::Header header;
    // Only the header is read here; the pages are loaded later, by the designer or by printReport.
    if (!ReportFile::readHeader(in, header))
        return false;
    entry.path = path;
    entry.name = header.name;
    entry.preview
        = ReportFile::shownPreview(header, m_pSettings ? m_pSettings->imagesPath : QString());
    return true;
}

void CCustomReport::updateList()
{
    // While the widget is cleared and refilled, no selection signal reaches OnItemChanged with
    // half-built state.
    const QSignalBlocker blocker(m_pList);
    m_pList->clear();
    for (int i = 0; i < m_files.size(); ++i) {
        auto *item = new QListWidgetItem(m_files.at(i).name, m_pList);
        // The position is stored 1-based, so the 0 that toInt gives for missing data never names
        // an entry.
        item->setData(Qt::UserRole, i + 1);
    }
    m_pPreview->clear();
    // m_nRow survives a reload. After deleting the last of three rows, m_nRow is 2 with only two
    // entries, so the first row is chosen instead. With an empty list, m_nRow keeps its old value.
    if (m_nRow >= 0 && m_nRow < m_files.size()) {
        m_pList->setCurrentRow(m_nRow);
    } else if (!m_files.isEmpty()) {
        m_nRow = 0;
        m_pList->setCurrentRow(0);
    }
    // Called directly because the blocked signal did not fire; it also refreshes the button
    // states.
    OnItemChanged();
}

const CCustomReport::sDBFile *CCustomReport::currentEntry() const
{
    const QListWidgetItem *item = m_pList->currentItem();
    // A current item that is not selected counts as none, so commands act only on a visible
    // selection.
    if (!item || !item->isSelected())
        return nullptr;
    const int position = item->data(Qt::UserRole).toInt();
    if (position < 1 || position > m_files.size())
        return nullptr;
    return &m_files.at(position - 1);
}

void CCustomReport::updateStatus()
{
    // Commands that need a report follow currentEntry; New, Add and Done stay enabled even with an
    // empty list.
    const bool valid = currentEntry() != nullptr;
    for (QWidget *button : { static_cast<QWidget *>(m_pDelete), static_cast<QWidget *>(m_pCopy),
                             static_cast<QWidget *>(m_pEdit), static_cast<QWidget *>(m_pPrint),
                             static_cast<QWidget *>(m_pPDF) })
        button->setEnabled(valid);
    m_pNew->setEnabled(true);
    m_pAdd->setEnabled(true);
    m_pOk->setEnabled(true);
}

void CCustomReport::OnItemChanged()
{
    updateStatus();
    const QListWidgetItem *item = m_pList->currentItem();
    const int position = item ? item->data(Qt::UserRole).toInt() : 0;
    // The preview and m_nRow follow the current item whether or not it is selected; with no valid
    // item, both keep their previous values.
    if (position >= 1 && position <= m_files.size()) {
        m_pPreview->setPixmap(QPixmap::fromImage(m_files.at(position - 1).preview));
        m_nRow = position - 1;
    }
}

void CCustomReport::setCurentToPath(const QString &path)
{
    // Paths are compared as plain strings, so the path must be built the way loadDBPreviews builds
    // it: the folder plus the file name.
    for (int i = 0; i < m_files.size(); ++i) {
        if (m_files.at(i).path == path) {
            m_pList->setCurrentRow(i);
            return;
        }
    }
}

void CCustomReport::runDesigner(const QString &fileName, bool load, const QString &name,
                                const QSizeF &size)
{
    // The designer runs modally on one report. With load set, it reads fileName from the report
    // folder; otherwise it starts an empty document named name, whose first page gets size. The
    // window is deleted on every path out.
    auto *window
        = new CReportCreatorWin(m_pDataFile, m_pSettings, this, CReportCreator::ReportMode);
    CReportCreator *designer = window->content();
    CReportPE *doc = designer->m_pReportPE;
    if (load) {
        // fileName is relative to the report folder, because OnNew and OnEdit pass only
        // QFileInfo::fileName.
        QFile file(reportFolder() + fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            delete window;
            return;
        }
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_6);
        // A report that does not read is never shown: saving what was read
        // of it would write over the file.
        if (doc->load(in) != 0 || !doc->currentPage) {
            qCWarning(lcReports) << "report not opened:" << fileName;
            delete window;
            return;
        }
    } else {
        doc->reportName = name;
        if (doc->currentPage)
            doc->currentPage->setPageSize(size);
    }
    // Set for both new and loaded reports, before init, so the designer knows which file in the
    // folder it holds.
    doc->fileName = fileName;
    designer->init();
    doc->OnZoomNormal();
    // documentLoaded runs only for a document read from a file, after init has set the designer
    // up.
    if (load)
        designer->documentLoaded();
    window->exec();
    delete window;
}

void CCustomReport::OnNew()
{
    auto *window = new CPaperSizeDlgWin(m_pSettings, this, false, 0);
    CPaperSizeDlg *dialog = window->content();
    dialog->selPaperCombo();
    window->exec();
    // Result 0 counts as confirmed. The title and size are read here because the dialog is deleted
    // before the designer runs.
    const bool ok = dialog->m_result == 0;
    const QString name = dialog->m_pTitleEdit->text();
    // The width and height are scaled by customReportUnitsPerInch: 8.5 x 11 becomes 863.6 x 1117.6
    // page units.
    const QSizeF size(dialog->m_width * customReportUnitsPerInch,
                      dialog->m_height * customReportUnitsPerInch);
    delete window;
    // The name is chosen after the dialog closes. With no report folder, the path is empty and no
    // designer opens.
    const QString path = freeReportPath();
    if (ok && !path.isEmpty())
        runDesigner(QFileInfo(path).fileName(), false, name, size);
    // The folder is reread whether or not a report was made, so the list matches what is on disk.
    loadDBPreviews();
    updateList();
}

void CCustomReport::OnEdit()
{
    const sDBFile *entry = currentEntry();
    if (!entry)
        return;
    // The loaded document gets no new name or size; the empty arguments are unused when load is
    // set.
    runDesigner(QFileInfo(entry->path).fileName(), true, QString(), QSizeF());
    loadDBPreviews();
    updateList();
}

bool CCustomReport::copyIntoFolder(const QString &source)
{
    // Only a file the list would show is taken in; anything else is left
    // alone, as every unlisted file is.
    sDBFile probe;
    // Returning true means a file that is not a listable report is skipped without an error
    // message.
    if (!loadDBPreview(source, probe))
        return true;
    const QString target = freeReportPath();
    QFile in(source);
    QByteArray bytes;
    // A missing folder, a failed open or a file above the size limit leaves bytes empty. An empty
    // result counts as failure below, and that also covers an empty source file.
    if (!target.isEmpty() && in.open(QIODevice::ReadOnly) && in.size() <= customReportMaxCopyBytes)
        bytes = in.readAll();
    // The copy always goes to a fresh name from freeReportPath, so even with Copy, where the
    // source is in the same folder, nothing existing is overwritten.
    const bool ok = !bytes.isEmpty() && ReportFileWriter::write(target, bytes, false);
    if (!ok)
        m_prompts->showMessage(tr_("Error"), tr_("Can't save report!"), this);
    return ok;
}

void CCustomReport::OnAdd()
{
    const QString chosen
        = m_prompts->askOpenFile(tr_("Add Report"), CAppSettings::getDefaultDocFolder(QString()),
                                 tr_("Report files") + QStringLiteral("(*.knr)"), this);
    // Answers of three characters or fewer, including the empty answer of a cancel, are ignored.
    // The dialog opens in the default document folder, not the report folder.
    if (chosen.size() > 3)
        copyIntoFolder(chosen);
    loadDBPreviews();
    updateList();
}

void CCustomReport::OnCopy()
{
    const sDBFile *entry = currentEntry();
    if (!entry)
        return;
    copyIntoFolder(entry->path);
    loadDBPreviews();
    updateList();
}

void CCustomReport::OnDelete()
{
    const sDBFile *entry = currentEntry();
    if (!entry)
        return;
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n")
        + tr_("Do You want to delete selected item?") + QStringLiteral("\r\n") + entry->name;
    if (m_prompts->askYesNo(tr_("Question"), text, this))
        QFile::remove(entry->path);
    loadDBPreviews();
    updateList();
}

void CCustomReport::OnPrint()
{
    printReport(0);
}

void CCustomReport::OnPDF()
{
    printReport(1);
}

void CCustomReport::OnOk()
{
    // When the parent is a QDialog, it is accepted, which ends its exec; otherwise this widget
    // closes itself.
    if (auto *host = qobject_cast<QDialog *>(parentWidget()))
        host->accept();
    else
        close();
}

void CCustomReport::onStopReport()
{
    // printReport's page loop reads this flag and stops the walk at the next page; printReport
    // clears it at its start.
    m_bStop = true;
}

bool CCustomReport::preparePrintReportBlock(CREPage *page)
{
    return PrintPlan::showsRecordData(page);
}

void CCustomReport::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a style, neither the background nor the frame is drawn.
    if (!m_pSettings || !m_pSettings->style)
        return;
    m_pSettings->style->drawMainDlg(painter, this, DialogsID(1), false);
    // A frameless window: its edge keeps it apart from the preview behind.
    painter.setPen(QPen(m_pSettings->style->updateColor(customReportFrameColour()), 1));
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the right and bottom edges inside: a 650 x 590 widget gets a
    // frame from 0,0 to 649,589.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

CCustomReportWin::CCustomReportWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    m_pCustomReport = new CCustomReport(dataFile, settings, this);
    setWindowTitle(m_pCustomReport->windowTitle());
    // The host takes the content's fixed size, and the content sits at its origin, so it fills the
    // window exactly.
    setFixedSize(m_pCustomReport->size());
    centreOverOwner(this, size());
}
