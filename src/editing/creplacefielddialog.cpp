/*
 * Lets the user replace text in chosen fields of a data file's records. The constructor lists only
 * the string and text fields of the document header as unchecked, checkable rows, keeping each
 * field's id in the row's tooltip role. It then adds the search and replacement edits and wires
 * Done and Cancel. OnOk collects the checked ids and refuses an empty choice or empty search text
 * with a message. It then hands the work to FieldReplace::replaceInFields and reports the count;
 * only a non-zero count marks the file modified and accepts the dialog.
 */
#include "creplacefielddialog.h"

#include "aweasomecheckbox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "checkboxcelistwidget.h"
#include "checkboxlistwidgetitem.h"
#include "cinfodlgwin.h"
#include "dialoghostwindow.h"
#include "fieldreplace.h"
#include "statictranslate.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace {

const QString kSmallFont = QStringLiteral("font-size: 12px;");

} // namespace

CReplaceFieldDialog::CReplaceFieldDialog(CDataFile *dataFile, QWidget *parent)
    : UserWaitDialog(parent,
                     Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint)
    , m_pDataFile(dataFile)
{
    // Window-modal, so it blocks the parent window only.
    setWindowModality(Qt::WindowModal);
    setFixedSize(430, 250);
    setWindowTitle(tr_("Replace"));

    // With no data file, settings stay null, the list stays empty and styling is skipped.
    CAppSettings *settings = m_pDataFile ? m_pDataFile->settings : nullptr;
    m_pFieldList = new CheckBoxCEListWidget(settings, this, QStringLiteral("CReplaceFieldDialog"));
    m_pFieldList->setMovement(QListView::Static);
    m_pFieldList->setFlow(QListView::TopToBottom);
    m_pFieldList->setViewMode(QListView::ListMode);
    m_pFieldList->setSelectionMode(QAbstractItemView::SingleSelection);
    fillFieldList();

    m_pReplaceLabel = new QLabel(tr_("Replace"), this);
    m_pSearchEdit = new QLineEdit(this);
    m_pReplaceWithLabel = new QLabel(tr_("Replace With"), this);
    m_pReplacementEdit = new QLineEdit(this);
    m_pCaseCheckBox = new AweasomeCheckBox(tr_("Case sensitive"), this);
    m_pCaseCheckBox->setChecked(false);
    m_pDoneButton = new QPushButton(tr_("Done"), this);
    m_pCancelButton = new QPushButton(tr_("Cancel"), this);
    placeWidgets();
    connect(m_pDoneButton, &QPushButton::clicked, this, &CReplaceFieldDialog::OnOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CReplaceFieldDialog::OnCancel);

    if (CAppStyle *style = settings ? settings->style : nullptr) {
        style->setWidgetStyle(m_pFieldList, DlgMessage, WtSettingsList);
        style->setWidgetStyle(m_pDoneButton, DlgMessage, WtAcceptButton);
        style->setWidgetStyle(m_pCancelButton, DlgMessage, WtRejectButton);
    }
    DialogHostWindow::centreOverOwner(this, size());
}

void CReplaceFieldDialog::fillFieldList()
{
    if (!m_pDataFile)
        return;
    for (const CDataFile::sdtype &def : m_pDataFile->doc.docHeader) {
        // Only string and text fields get a row.
        if (def.type != CDataFile::TypeString && def.type != CDataFile::TypeText)
            continue;
        auto *row = new CheckboxListWidgetItem(def.title);
        // The field id rides in the tooltip role; OnOk reads it back from there.
        row->setData(Qt::ToolTipRole, def.id);
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        row->setSkipSetCheckState(false);
        row->setCheckState(Qt::Unchecked);
        row->setSkipSetCheckState(true);
        m_pFieldList->addItem(row, true);
    }
}

void CReplaceFieldDialog::placeWidgets()
{
    m_pFieldList->setGeometry(10, 10, 200, 175);
    m_pReplaceLabel->setGeometry(220, 10, 200, 25);
    m_pSearchEdit->setGeometry(220, 35, 200, 25);
    m_pReplaceWithLabel->setGeometry(220, 65, 200, 25);
    m_pReplacementEdit->setGeometry(220, 90, 200, 25);
    m_pCaseCheckBox->setGeometry(220, 125, 200, 25);
    for (QLabel *label : { m_pReplaceLabel, m_pReplaceWithLabel }) {
        label->setAlignment(Qt::AlignVCenter);
        label->setStyleSheet(kSmallFont);
    }
    m_pCaseCheckBox->setStyleSheet(kSmallFont);
    // The buttons sit either side of the centre, 20 pixels apart: on the 430-pixel dialog Cancel
    // covers x 125..204 and Done 225..304.
    m_pDoneButton->setGeometry(width() / 2 + 10, height() - 30, 80, 20);
    m_pCancelButton->setGeometry(width() / 2 - 90, height() - 30, 80, 20);
}

void CReplaceFieldDialog::message(const QString &text)
{
    // Messages open over the parent widget, not over this dialog.
    CInfoDlgWin::showInfoMessageBox(tr_("Message"), text,
                                    m_pDataFile ? m_pDataFile->settings : nullptr, parentWidget());
}

void CReplaceFieldDialog::OnOk()
{
    // Refused while formulas run (the user is told); the dialog stays.
    if (m_pDataFile && !m_pDataFile->recordsMayChange())
        return;
    QStringList fieldIds;
    for (int row = 0; row < m_pFieldList->count(); ++row) {
        CheckboxListWidgetItem *item = m_pFieldList->item(row);
        if (item && item->getChecked())
            fieldIds.append(item->data(Qt::ToolTipRole).toString());
    }
    if (fieldIds.isEmpty()) {
        message(tr_("Choose at least one field."));
        return;
    }
    const QString search = m_pSearchEdit->text();
    if (search.isEmpty()) {
        message(tr_("Use keywords."));
        return;
    }
    const Qt::CaseSensitivity cs
        = m_pCaseCheckBox->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Without a data file the list has no rows, so the field check above returns first.
    const int total = m_pDataFile ? FieldReplace::replaceInFields(*m_pDataFile, fieldIds, search,
                                                                  m_pReplacementEdit->text(), cs)
                                  : 0;
    // The count is reported even when it is 0.
    message(tr_("Replaced") + QLatin1Char(' ') + QString::number(total) + QLatin1Char(' ')
            + tr_("values"));
    if (total != 0) {
        m_pDataFile->modified = true;
        accept();
    } else {
        close();
    }
}

void CReplaceFieldDialog::OnCancel()
{
    close();
}
