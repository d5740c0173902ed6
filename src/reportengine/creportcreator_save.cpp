// Save, Close and the report or card properties of the designer.

#include "creportcreator.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "ccolordialog.h"
#include "cdatafile.h"
#include "cinfodlgwin.h"
#include "cpapersizedlg.h"
#include "cpapersizedlgwin.h"
#include "crepage.h"
#include "dbfolderpaths.h"
#include "creportpe.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "pagebackground.h"
#include "reportenginelog.h"
#include "reportfilewriter.h"
#include "statictranslate.h"

#include <QDataStream>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>


namespace {

// Saves the designer's document either as a report file in the storage's document folder or, in
// card mode, as an entry in the data file's card list, and tracks unsaved changes by comparing a
// fresh serialisation with the bytes last loaded or saved. OnCancel offers to save when they
// differ and then closes the hosting dialog. OnProperties edits the page size and report name and,
// in card mode, the page background; slotOnBackground picks that background into member fields,
// which are applied only when the properties dialog is accepted.
constexpr double kSaveUnitsPerInch = 4 * 25.4; // report pages: quarter millimetres
// Card sizes are shown as page units divided by this and truncated, and read back multiplied by
// it: a width of 600 shows as 508, and 508 read back gives about 599.4.
constexpr double cardUnit = 1.18;

} // namespace

std::function<bool(const QString &)> CReportCreator::beforeReportReplace;

// Serialises the whole document; an empty array means the save failed or the stream reported an
// error, and callers treat empty as unsavable.
QByteArray CReportCreator::documentBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    if (m_pReportPE->save(out) < 0 || out.status() != QDataStream::Ok)
        return QByteArray();
    return bytes;
}

void CReportCreator::documentLoaded()
{
    m_savedBytes = documentBytes();
    // With no baseline, -1 keeps hasUnsavedChanges true until OnOk succeeds.
    m_unsaved = m_savedBytes.isEmpty() ? -1 : 0;
}

bool CReportCreator::hasUnsavedChanges() const
{
    // Re-serialises on every call, so edits undone back to identical bytes count as saved.
    return m_unsaved != 0 || documentBytes() != m_savedBytes;
}

bool CReportCreator::saveReportFile(const QByteArray &bytes)
{
    const CStorage *storage = m_dataFile ? m_dataFile->storage : nullptr;
    const QString name = DbFolderPaths::plainFileName(m_pReportPE->fileName);
    // Fails without writing when there is no storage, no plain file name or nothing serialised.
    if (!storage || name.isEmpty() || bytes.isEmpty())
        return false;
    const QString path = storage->getSettings()->getDocFolder() + name;
    return ReportFileWriter::write(path, bytes, true, beforeReportReplace);
}

void CReportCreator::OnOk()
{
    const QByteArray bytes = documentBytes();
    if (m_mode == CardMode) {
        if (bytes.isEmpty() || !m_dataFile) {
            CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Can't save report!"), m_settings,
                                            this);
            return;
        }
        QList<QByteArray> &cards = m_dataFile->doc.cards;
        // An index out of range means the card is new: it is appended and its index kept, so a
        // later OK replaces it instead of appending again.
        if (m_cardIndex < 0 || m_cardIndex >= cards.size()) {
            cards.append(bytes);
            m_cardIndex = cards.size() - 1;
        } else {
            cards[m_cardIndex] = bytes;
        }
    } else if (!saveReportFile(bytes)) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Can't save report!"), m_settings, this);
        return;
    }
    // The baseline moves only after a successful save; the early returns keep the changes counted
    // as unsaved.
    m_savedBytes = bytes;
    m_unsaved = 0;
}

void CReportCreator::askToSaveChanges()
{
    if (!hasUnsavedChanges())
        return;
    // An answer of 0 saves; any other answer discards.
    if (CInfoDlgWin::showAskMessageBox(tr_("Warning"), tr_("Save changes?"), m_settings, this,
                                       nullptr, false)
        == 0)
        OnOk();
}

void CReportCreator::OnCancel()
{
    askToSaveChanges();
    // The host closes whatever the answer.
    closeHost();
}

void CReportCreator::closeHost()
{
    auto *host = qobject_cast<QDialog *>(parentWidget());
    if (!host)
        return;
    // m_closing is true only while reject() runs, so code reached from it can tell a close started
    // here.
    m_closing = true;
    host->reject();
    m_closing = false;
}

void CReportCreator::OnProperties()
{
    CREPage *page = m_pReportPE->currentPage;
    if (!page)
        return;
    const bool card = m_mode == CardMode;
    auto *window = new CPaperSizeDlgWin(m_settings, this, false, card ? 1 : -5);
    CPaperSizeDlg *dlg = window->content();
    // Report sizes are shown in inches with two decimals: a page of 840 x 1188 units shows as 8.27
    // x 11.69.
    if (card) {
        dlg->m_pWidthEdit->setText(QString::number(int(page->width / cardUnit)));
        dlg->m_pHeightEdit->setText(QString::number(int(page->height / cardUnit)));
    } else {
        dlg->m_pWidthEdit->setText(QString::number(page->width / kSaveUnitsPerInch, 'f', 2));
        dlg->m_pHeightEdit->setText(QString::number(page->height / kSaveUnitsPerInch, 'f', 2));
        dlg->selPaperCombo();
    }
    dlg->m_pTitleEdit->setText(m_pReportPE->reportName);
    if (card) {
        auto *button = new QPushButton(tr_("Set Background"), window);
        if (m_settings && m_settings->style)
            m_settings->style->setWidgetStyle(button, DlgEditor, WtButton);
        button->setGeometry(10, 130, 120, 20);
        connect(button, &QPushButton::clicked, this, &CReportCreator::slotOnBackground);
    }
    window->exec();
    // A result of 0 applies the edits; any other leaves the page and report name untouched.
    if (dlg->m_result == 0) {
        // 0xFF in m_bgMode leaves the page's own background in place.
        if (m_bgMode != 0xFF) {
            page->bgColor = m_bgColor;
            page->bgImage = m_bgImage;
            page->bgMode = qint8(m_bgMode);
        }
        m_pReportPE->reportName = dlg->m_pTitleEdit->text();
        // Card sizes come from the edit texts, report sizes from the dialog's width and height in
        // inches times kSaveUnitsPerInch: 8.27 gives about 840.2 units.
        if (card)
            page->setPageSize(QSizeF(dlg->m_pWidthEdit->text().toDouble() * cardUnit,
                                     dlg->m_pHeightEdit->text().toDouble() * cardUnit));
        else
            page->setPageSize(QSizeF(dlg->m_width * kSaveUnitsPerInch, dlg->m_height * kSaveUnitsPerInch));
        m_pReportPE->OnZoomNormal();
    }
    delete window;
}

void CReportCreator::slotOnBackground()
{
    CREPage *page = m_pReportPE->currentPage;
    // The dialog starts from the page's current background.
    auto *dialog = new CColorDialog(m_settings, false, nullptr);
    background ground;
    if (page) {
        ground.color = page->bgColor;
        ground.image = page->bgImage;
        ground.mode = quint8(page->bgMode);
    }
    dialog->slotSetGround(ground);
    dialog->slotUpdate();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->imageFolder
        = (m_settings ? m_settings->knDataPath : QString()) + QStringLiteral("/cards/");
    dialog->exec();
    // The picked values are kept however the dialog was closed; OnProperties applies them only
    // when its own dialog is accepted.
    m_bgColor = dialog->color;
    m_bgImage = dialog->image;
    m_bgMode = dialog->mode;
    dialog->hide();
    delete dialog;
}
