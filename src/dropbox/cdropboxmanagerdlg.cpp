/*
 * Builds the Dropbox Manager's content widget: a two-column table of the packets that a
 * CDropBoxManager engine lists, with Import, Close and Logout buttons, a progress box made on
 * first use, and a modal sign-in window. The engine's signals fill and clear the table, report
 * messages, ask where a new database goes, open a document and drive the progress box; the buttons
 * and the table call back into the engine. The engine raises the sign-in window through
 * tokenExpired. Done, or a pasted code of at least twenty characters, goes through submitCode. On
 * acceptance that resumes the listing or imports the selected row, and on refusal it opens the
 * window again. CDropBoxManagerDlgWin hosts the widget and turns Delete and Backspace into
 * deleting the selected packet.
 */
#include "cdropboxmanagerdlg.h"

#include "colourcontrast.h"
#include "aweasomepushbutton.h"
#include "aweasometablewidget.h"
#include "appwindowhooks.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cdropboxmanager.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "dialoghostwindow.h"
#include "eventwaits.h"
#include "filehelpers.h"
#include "pastelineedit.h"
#include "statictranslate.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QUrl>

// Shared by every manager instance and by any code that declares it extern; setLoginWasCanceled
// sets it and wasLoginCanceled reads it, clearing it on request.
bool CDropBoxManagerDlg_loginWasCanceled = false;

namespace {

constexpr int kDropboxDlgWidth = 580;
constexpr int kDropboxDlgHeight = 400;
constexpr int kDropboxLoginWidth = 640;
constexpr int kDropboxLoginHeight = 225;
// Top of the code field in the sign-in window; the label above it ends 4 pixels higher, at 146.
constexpr int kDropboxLoginFieldTop = 150;

// A packet name belonging to the given data file ends with its cfuid and ".sknsync". With no data
// file the suffix is only ".sknsync", so any packet name ending that way matches.
QString dropboxPacketSuffix(const CDataFile *data)
{
    return (data ? data->doc.cfuid : QString()) + QStringLiteral(".sknsync");
}

// The open database's row stays cyan while it is selected: a deeper cyan in
// place of the selection colour, which would hide it. Any other selected row
// takes the theme's selection colour with a text colour that stands out from
// it: the themes pair a light selection with white text.
class DropboxRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Runs after the base has filled the option from the item, so backgroundBrush holds the exact
    // cyan that OnAddRow gives the open database's rows, and the comparison below relies on that
    // colour.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected))
            return;
        if (option->backgroundBrush.color() == QColor(Qt::cyan)) {
            // Dropping the selected state keeps the style from painting its highlight over the
            // brush, so the deeper cyan shows instead.
            option->state &= ~QStyle::State_Selected;
            option->backgroundBrush = CDropBoxManagerDlg::selectedOpenRowColour();
            return;
        }
        // Both groups are adjusted so the text stays readable whether or not the table has focus.
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
            const QColor text = ColourContrast::readableOn(
                option->palette.color(group, QPalette::Highlight),
                option->palette.color(group, QPalette::HighlightedText));
            option->palette.setColor(group, QPalette::HighlightedText, text);
        }
    }
};

} // namespace

QColor CDropBoxManagerDlg::selectedOpenRowColour()
{
    // darker(125) divides the colour's value by 1.25 (255 becomes 204), so the row still reads as
    // cyan but differs from an unselected open row.
    return QColor(Qt::cyan).darker(125);
}

QString dropboxLoginHtml(const QString &link)
{
    // The escaped link serves both as the href and as the base of the shown text.
    const QString escaped = link.toHtmlEscaped();
    // The shown link may wrap after "?" and "&" (zero-width spaces): it has
    // no spaces of its own and is wider than the window. The target is the
    // link as given.
    QString shown = escaped;
    shown.replace(QLatin1Char('?'), QStringLiteral("?&#8203;"));
    // Escaping already turned each of the link's & into &amp;, so this matches only those and not
    // the &#8203; entities inserted just above.
    shown.replace(QStringLiteral("&amp;"), QStringLiteral("&amp;&#8203;"));
    return QStringLiteral("<font size=\"4\"><p>") + tr_("Allow access to your Dropbox")
           + QStringLiteral("<br>") + tr_("Click or open this link: ")
           + QStringLiteral("</p><a href=\"") + escaped + QStringLiteral("\">") + shown
           + QStringLiteral("</a><br><p>PASTE DROPBOX CODE HERE:</p></font>");
}

QLabel *dropboxLoginLabel(QDialog *login, const QString &link)
{
    // The label is a child of login, which owns and deletes it; callers may drop the returned
    // pointer.
    auto *label = new QLabel(login);
    // The text size of the program's styled dialogs, whatever the owner's
    // style sheet: a larger one does not leave room for the wrapped link
    // above the code field.
    label->setStyleSheet(QStringLiteral("QLabel { font-size: 11px; }"));
    // The link is longer than the window is wide: it wraps, with a margin
    // each side, rather than being cut off at both ends; the text stays
    // above the code field.
    label->setGeometry(10, 0, login->width() - 20, kDropboxLoginFieldTop - 4);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::RichText);
    // A click hands the link to the desktop's browser.
    label->setOpenExternalLinks(true);
    label->setText(dropboxLoginHtml(link));
    return label;
}

// The flag is read before it is cleared, so a caller asking with clear set still gets true once
// after a cancel.
bool CDropBoxManagerDlg::wasLoginCanceled(bool clear)
{
    const bool canceled = CDropBoxManagerDlg_loginWasCanceled;
    if (clear)
        CDropBoxManagerDlg_loginWasCanceled = false;
    return canceled;
}

void CDropBoxManagerDlg::setWasLoginCanceled(bool canceled)
{
    CDropBoxManagerDlg_loginWasCanceled = canceled;
}

// Builds, styles and places the widgets, then makes the engine and connects its signals before
// asking for the first listing, so rows the listing reports reach the table.
CDropBoxManagerDlg::CDropBoxManagerDlg(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent), m_data(file), m_settings(settings)
{
    // This widget is only the content, so the title goes on the host window.
    if (parent)
        parent->setWindowTitle(tr_("Dropbox Manager"));

    m_importButton = new QPushButton(tr_("Import"), this);
    m_importButton->setFixedSize(80, 20);
    // Import stays disabled until a row is clicked or the open database's row is found.
    m_importButton->setEnabled(false);
    m_closeButton = new QPushButton(tr_("Close"), this);
    m_closeButton->setFixedSize(80, 20);
    m_logoutButton = new QPushButton(tr_("Logout"), this);
    m_logoutButton->setFixedSize(70, 20);
    // This dynamic property is what the disabled-state rule added in initStyle selects on.
    for (QPushButton *button : {m_importButton, m_closeButton, m_logoutButton})
        button->setProperty("QPushButton_2", true);

    m_table = new AweasomeTableWidget(settings, QStringLiteral("CDropBoxManagerDlg"), this);
    m_table->verticalHeader()->hide();
    m_table->setGeometry(10, 10, 560, 340);
    m_table->setColumnCount(2);
    m_table->setRowCount(0);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnWidth(0, 400);
    m_table->setColumnWidth(1, 160);
    // The delegate is parented to the table, which deletes it.
    m_table->setItemDelegate(new DropboxRowDelegate(m_table));
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Run here for the Name and Data header labels; the engine's clear signal runs it again.
    OnClear();

    initStyle();

    m_engine = new CDropBoxManager(this);
    // Binds the engine to the data file before any of its requests.
    m_engine->init(m_data);
    connect(m_engine, &CDropBoxManager::addData, this, &CDropBoxManagerDlg::addRowDetails);
    connect(m_engine, &CDropBoxManager::clear, this, &CDropBoxManagerDlg::OnClear);
    connect(m_engine, &CDropBoxManager::complite, this, &CDropBoxManagerDlg::OnMessage);
    connect(m_engine, &CDropBoxManager::error, this, &CDropBoxManagerDlg::OnMessage);
    connect(m_engine, &CDropBoxManager::signalTokenExpired, this,
            &CDropBoxManagerDlg::tokenExpired);
    connect(m_engine, &CDropBoxManager::requestPath, this, &CDropBoxManagerDlg::requestPath);
    connect(m_engine, &CDropBoxManager::progressDropBoxManager, this,
            &CDropBoxManagerDlg::progress);
    connect(m_engine, &CDropBoxManager::addDB, this, &CDropBoxManagerDlg::OnAddDB);
    connect(m_engine, &CDropBoxManager::openDoc, this, &CDropBoxManagerDlg::openDoc);
    connect(m_engine, &CDropBoxManager::setProgresTitle, this,
            &CDropBoxManagerDlg::setProgresTitle);
    connect(m_engine, &CDropBoxManager::lock, this, &CDropBoxManagerDlg::lock);

    connect(m_table, &QTableWidget::itemClicked, this, &CDropBoxManagerDlg::OnSelection);
    connect(m_importButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnSync);
    connect(m_closeButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnExit);
    connect(m_logoutButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnLogOut);

    // A false result from the listing tells the caller, through getNeedParentExec, not to run the
    // host window.
    if (!m_engine->getDataList())
        m_needParentExec = false;
    // Runs after the listing so the rows it added can be searched.
    selectOpenDatabase();
}

// Selects the first row whose name ends with the data file's suffix and enables Import; with no
// data file, the first row ending in ".sknsync" is picked. With no match, the selection and the
// button stay as they are.
void CDropBoxManagerDlg::selectOpenDatabase()
{
    const QString suffix = dropboxPacketSuffix(m_data);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *item = m_table->item(row, 0);
        if (item && item->text().endsWith(suffix)) {
            m_table->setCurrentCell(row, 0);
            m_importButton->setEnabled(true);
            return;
        }
    }
}

// The theme applies only when settings carry a style; the sizing and button layout below always
// run.
void CDropBoxManagerDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, DlgSettings, WtContent);
        style->setWidgetStyle(m_importButton, DlgSettings, WtAcceptButton);
        style->setWidgetStyle(m_closeButton, DlgSettings, WtRejectButton);
        style->setWidgetStyle(m_logoutButton, DlgSettings, WtRejectButton);
        // Appended to each button's own sheet, so the theme's rules stay and only the disabled
        // background is added.
        const QString disabled
            = QStringLiteral(" QPushButton[QPushButton_2=true]:disabled { background: ")
              + AweasomePushButton::colorRgbStr(
                  style->generateStyleColor(QStringLiteral("cccccc"), 0))
              + QStringLiteral("; }");
        for (QPushButton *button : {m_importButton, m_closeButton, m_logoutButton})
            button->setStyleSheet(button->styleSheet() + disabled);
    }
    const QSize size(kDropboxDlgWidth, kDropboxDlgHeight);
    resize(size);
    // The host takes the fixed size, so the manager cannot be resized; without a host this widget
    // is only resized.
    if (QWidget *host = parentWidget()) {
        host->setFixedSize(size);
        DialogHostWindow::centreOverOwner(host, size);
    }
    // The buttons sit 30 pixels above the bottom, at y = 370. Close starts at x = 200 and ends at
    // 280, and Import starts at 300, so the 20-pixel gap is centred on 290, half of 580. Logout
    // spans 500 to 570.
    const int y = kDropboxDlgHeight - 30;
    m_closeButton->move(kDropboxDlgWidth / 2 - 90, y);
    m_importButton->move(kDropboxDlgWidth / 2 + 10, y);
    m_logoutButton->move(500, y);
}

// The window that Close and a successful sync shut: the host when there is one, otherwise this
// widget itself.
QWidget *CDropBoxManagerDlg::hostWindow() const
{
    return parentWidget() ? parentWidget() : const_cast<CDropBoxManagerDlg *>(this);
}

// QTableWidget::clear drops the header items too, so they are set again once the rows are gone.
void CDropBoxManagerDlg::OnClear()
{
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setHorizontalHeaderItem(0, new QTableWidgetItem(tr_("Name")));
    m_table->setHorizontalHeaderItem(1, new QTableWidgetItem(tr_("Data")));
}

// Adds the row through OnAddRow and gives both its cells the details as a tooltip; the engine's
// current flag is ignored, since OnAddRow works out the highlight itself.
void CDropBoxManagerDlg::addRowDetails(const QString &path, const QString &name,
                                       const QString &details, bool)
{
    OnAddRow(path, name);
    // OnAddRow always appends, so the new row is the last one.
    const int row = m_table->rowCount() - 1;
    for (int column = 0; column < 2; ++column)
        m_table->item(row, column)->setToolTip(details);
}

// A row counts as the open database's only when a non-empty document is open and the path ends
// with its suffix; such rows get the cyan that DropboxRowDelegate looks for.
void CDropBoxManagerDlg::OnAddRow(const QString &path, const QString &dataStr)
{
    const bool current
        = m_data && !m_data->isDocEmpty() && path.endsWith(dropboxPacketSuffix(m_data));
    const QColor background = current ? QColor(Qt::cyan) : QColor(Qt::white);
    // Any earlier selection is dropped on each insert; Import's enabled state is left as it is.
    m_table->clearSelection();
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    int column = 0;
    for (const QString &text : {path, dataStr}) {
        auto *item = new QTableWidgetItem(text);
        item->setBackground(background);
        // Selectable and enabled but not editable, on top of the table's NoEditTriggers.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_table->setItem(row, column++, item);
    }
}

// A click on any cell enables Import; only dellCurSync disables it again.
void CDropBoxManagerDlg::OnSelection()
{
    m_importButton->setEnabled(true);
}

void CDropBoxManagerDlg::OnExit()
{
    hostWindow()->close();
}

// Imports the selected packet, shows the progress box as finished, and records the start for
// importStarted.
void CDropBoxManagerDlg::OnSync()
{
    // Set before the row check, so even a press with no current row makes a later accepted sign-in
    // code import rather than list.
    m_listing = false;
    QTableWidgetItem *item = m_table->item(m_table->currentRow(), 0);
    if (!item)
        return;
    const QString path = item->text();
    m_engine->sync(path);
    progress(100);
    m_imported = true;
}

// Creates the progress box on first use, parented to this widget, and routes both its own canceled
// signal and the added Cancel button to the engine's cancelConnect.
void CDropBoxManagerDlg::progress(double val)
{
    if (!m_progress) {
        m_progress = new CProgressDialog(tr_("Uploading") + QStringLiteral("..."), tr_("Cancel"),
                                         0, 100, this);
        m_progress->setModal(true);
        if (m_settings && m_settings->style)
            m_progress->setStyleSheet(m_settings->style->progressBarSheet);
        m_progress->setFixedSize(250, 110);
        // The dialog hides its own Cancel on a resize: a visible one of ours.
        m_progressCancel = new QPushButton(tr_("Cancel"), m_progress);
        if (m_settings && m_settings->style)
            m_settings->style->setWidgetStyle(m_progressCancel, DlgSettings, WtRejectButton);
        m_progressCancel->setFixedSize(80, 23);
        m_progressCancel->move(165, 60);
        connect(m_progressCancel, &QPushButton::clicked, m_progress, &CProgressDialog::cancel);
        connect(m_progressCancel, &QPushButton::clicked, m_engine,
                &CDropBoxManager::cancelConnect);
        connect(m_progress, &CProgressDialog::canceled, m_engine,
                &CDropBoxManager::cancelConnect);
    }
    // A value of 100 or more hides the box; a lower value shows it, centring it only when it was
    // hidden, so a box the user moved stays put.
    m_progress->setValueWait(val, 1);
    if (val >= 100) {
        m_progress->hide();
    } else {
        // Over the manager's window, wherever that stands.
        if (!m_progress->isVisible())
            DialogHostWindow::centreOverOwner(m_progress, m_progress->size());
        m_progress->show();
    }
}

void CDropBoxManagerDlg::setProgresTitle(const QString &title)
{
    // Before progress has made the box, the title is dropped.
    if (m_progress)
        m_progress->setLabelText(title);
}

void CDropBoxManagerDlg::setStrAdv(const QString &str)
{
    if (m_progress)
        m_progress->setAdvStr(str);
}

void CDropBoxManagerDlg::lock()
{
    // Disabling the box disables its child Cancel button too, so the user can no longer cancel.
    if (m_progress)
        m_progress->setEnabled(false);
}

// Every engine message, success or error, is shown. The manager closes only on the success text,
// which is compared both translated and untranslated.
void CDropBoxManagerDlg::OnMessage(const QString &mes)
{
    CInfoDlgWin::showInfoMessageBox(tr_("Message"), mes, m_settings, this);
    if (mes == tr_("Synchronization successful")
        || mes == QLatin1String("Synchronization successful"))
        hostWindow()->close();
}

void CDropBoxManagerDlg::OnAddDB(const QString &path)
{
    // Registers the path in the settings' database list; a path of 4 characters or fewer, an empty
    // one included, is ignored.
    if (path.length() > 4 && m_settings)
        m_settings->addDatabase(path, true);
}

// Points the data file at the downloaded path, setting the name and the folder separately, then
// has the caller's callback open it; with no callback only the names change.
void CDropBoxManagerDlg::openDoc(const QString &path)
{
    if (path.isEmpty() || !m_data)
        return;
    const QFileInfo info(path);
    m_data->setCFileName(info.fileName());
    m_data->setCFilePath(info.absolutePath());
    if (m_openDocument)
        m_openDocument();
}

// Proposes the default document folder and the packet's file name. The chooser may change both,
// and only a true result makes the engine import into the chosen place. With no chooser the
// request is dropped.
void CDropBoxManagerDlg::requestPath(const QString &dbName, const QString &fileName)
{
    if (!m_placeChooser)
        return;
    QString folder = CAppSettings::getDefaultDocFolder(QString());
    QString name = fileName;
    if (m_placeChooser(&folder, &name, fileName, dbName))
        m_engine->syncNewDB(folder, name, QString());
}

// Deletes the selected packet once the user answers with the first button (0). It then asks for a
// fresh listing and disables Import until another row is chosen.
void CDropBoxManagerDlg::dellCurSync()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_table->rowCount())
        return;
    QTableWidgetItem *item = m_table->item(row, 0);
    if (!item)
        return;
    const QString path = item->text();
    const int answer = CInfoDlgWin::showAskMessageBox(
        tr_("Warning"), tr_("Are You sure?") + QStringLiteral("\r\n") + tr_("Do You want to delete?"),
        m_settings, this);
    if (answer != 0)
        return;
    m_engine->removePath(path);
    m_engine->getDataList();
    m_importButton->setEnabled(false);
}

// Clears the failed auto-paste mark so the next sign-in window pastes by itself again, then logs
// out and saves the settings.
void CDropBoxManagerDlg::OnLogOut()
{
    m_autoPasteFailed = false;
    m_engine->logOut();
    if (m_settings)
        m_settings->saveSettings();
}

// Opens the modal sign-in window unless one is already showing. Done or an auto-paste sends the
// code; Cancel or closing the window sets the shared flag and stops the engine's connection.
void CDropBoxManagerDlg::tokenExpired(const QString &link)
{
    if (m_login && m_login->isVisible())
        return;
    // Asked to sign in again while an auto-pasted code is being exchanged:
    // the code was refused, and this window neither clears the clipboard,
    // opens the browser nor takes the clipboard by itself.
    if (m_autoPasting)
        m_autoPasteFailed = true;
    m_login = nullptr;
    if (!m_autoPasteFailed) {
        // Cleared before the browser opens, so whatever the clipboard already held is not taken
        // for the new code.
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->clear(QClipboard::Clipboard);
        QDesktopServices::openUrl(QUrl(link));
    }
    auto *login = new UserWaitDialog(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    m_login = login;
    login->setFixedSize(kDropboxLoginWidth, kDropboxLoginHeight);
    login->setWindowTitle(tr_("Dropbox"));

    dropboxLoginLabel(login, link);

    auto *field = new PasteLineEdit(login);
    m_codeField = field;
    // Auto-paste stays off while the window is built and is switched on, if at all, only after its
    // connection exists.
    field->setAutoPaste(false);
    // 60% of 640 is 384, so the field is centred at x = 128.
    const int fieldWidth = kDropboxLoginWidth * 60 / 100;
    field->setGeometry((kDropboxLoginWidth - fieldWidth) / 2, kDropboxLoginFieldTop, fieldWidth, 15);
    field->setStyleSheet(QStringLiteral(" qproperty-alignment: AlignCenter; "));

    auto *done = new QPushButton(tr_("Done"), login);
    auto *cancel = new QPushButton(tr_("Cancel"), login);
    done->setFixedSize(80, 23);
    cancel->setFixedSize(80, 23);
    // Cancel spans x = 237 to 317 and Done starts at 323, leaving 6 pixels around the centre, 320.
    cancel->move(kDropboxLoginWidth / 2 - 83, 197);
    done->move(kDropboxLoginWidth / 2 + 3, 197);
    if (m_settings && m_settings->style) {
        m_settings->style->setWidgetStyle(done, DlgSettings, WtAcceptButton);
        m_settings->style->setWidgetStyle(cancel, DlgSettings, WtRejectButton);
    }

    // qOverload picks the argument-free one of the two regDropBox slots.
    connect(done, &QPushButton::clicked, this, qOverload<>(&CDropBoxManagerDlg::regDropBox));
    connect(cancel, &QPushButton::clicked, login, &QDialog::close);
    connect(cancel, &QPushButton::clicked, this, &CDropBoxManagerDlg::setLoginWasCanceled);
    // Kept so submitCode and setLoginWasCanceled can cut it; until then, a closed window counts as
    // a cancel.
    m_rejectedConnection = connect(login, &QDialog::rejected, this,
                                   &CDropBoxManagerDlg::setLoginWasCanceled);
    // The previous field's link is cut, so only this window's field can submit.
    disconnect(m_autoPasteConnection);
    if (!m_autoPasteFailed)
        m_autoPasteConnection = connect(field, &PasteLineEdit::textPastedAutoSignal, this,
                                        &CDropBoxManagerDlg::regDropBoxAutoPaste);
    // After a refused auto-pasted code the field stays manual, and the user must press Done.
    field->setAutoPaste(!m_autoPasteFailed);
    // Blocks in the window's own event loop; a refused code opens the next window from inside this
    // call.
    login->exec();
}

// Used by Done; the success result is discarded.
void CDropBoxManagerDlg::regDropBox()
{
    bool success = false;
    regDropBox(&success);
}

void CDropBoxManagerDlg::regDropBox(bool *success)
{
    submitCode(success);
}

// Takes the code from the sign-in window when there is one, and beeps while leaving the window
// open if the field is empty. Otherwise it accepts the window, turns token requests off, and
// exchanges the code. With no window, an empty code is sent.
bool CDropBoxManagerDlg::submitCode(bool *success)
{
    *success = false;
    QString code;
    if (m_login && m_codeField) {
        code = m_codeField->text();
        if (code.isEmpty()) {
            QApplication::beep();
            serveEventsFor(50);
            return false;
        }
        // Cut first, so this window can no longer set the cancel flag.
        disconnect(m_rejectedConnection);
        m_login->accept();
    }
    if (!m_engine)
        return false;
    m_engine->setTokenRequestAllowed(false);
    m_engine->setCodeTokenObtain(code);
    const bool accepted = m_engine->requestAccessToken(code, true);
    if (!accepted) {
        // A refused code has nothing to list or import with: the login
        // window comes again, now, for another code (a listing would only
        // be refused in turn, and bring it back at a time of its own).
        tokenExpired(m_engine->getLink());
        return false;
    }
    // In listing mode the engine lists and reports through success; after Import was pressed, the
    // selected row is synced.
    if (m_listing)
        m_engine->getDataListCheckSuccess(true, success);
    else
        OnSync();
    // Reached only when the code was accepted, so this is true.
    return accepted;
}

// Text shorter than 20 characters or containing a space is not treated as a code. For example, a
// pasted 15-character word stays in the field and nothing is sent.
void CDropBoxManagerDlg::regDropBoxAutoPaste()
{
    if (!m_codeField)
        return;
    const QString text = m_codeField->text();
    if (text.length() < 20 || text.contains(QLatin1Char(' ')))
        return;
    // Whether the code was taken is the exchange's answer: the listing after
    // it may run inside the one that asked for the sign-in and cannot tell.
    m_autoPasting = true;
    bool success = false;
    const bool accepted = submitCode(&success);
    m_autoPasting = false;
    // A refused code keeps the next sign-in window from pasting by itself.
    if (!accepted)
        m_autoPasteFailed = true;
}

// Sets the shared flag, cuts the rejected link so a later close of this window does not repeat
// this, and stops the engine's connection.
void CDropBoxManagerDlg::setLoginWasCanceled()
{
    CDropBoxManagerDlg_loginWasCanceled = true;
    disconnect(m_rejectedConnection);
    if (m_engine)
        m_engine->cancelConnect();
}

CDropBoxManagerDlgWin::CDropBoxManagerDlgWin(CDataFile *file, CAppSettings *settings,
                                             QWidget *parent)
    : UserWaitDialog(parent)
{
    ASCreateWindow(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    // The content is a child widget that sizes itself and this host in its initStyle.
    m_content = new CDropBoxManagerDlg(file, settings, this);
    m_content->setProperty("CDropBoxManagerDlg_", true);
}

void CDropBoxManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        m_content->dellCurSync();
    // The event is ignored and the base handler is never called, so it propagates to the parent
    // widget.
    event->ignore();
}
