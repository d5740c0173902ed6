/*
 * Builds a fixed 400×400 modal dialog that shows the agreement text read-only, with "Accept" and
 * "Reject" buttons. Accept sets m_nResult to 0 before the dialog accepts. Reject only rejects, so
 * m_nResult keeps its initial -1. A caller can read either m_nResult or the dialog's own result
 * after it closes.
 */
#include "ceuladlg.h"

#include "aweasomeplaintextedit.h"

#include <QPushButton>

CEulaDlg::CEulaDlg(CAppSettings *settings, QWidget *parent)
    : UserWaitDialog(parent)
    , m_pSettings(settings)
{
    const QSize size(400, 400);
    // Equal minimum and maximum sizes stop the user from resizing the dialog.
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
    // Only the title and close button are kept; the minimize and maximize hints are left out.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);

    m_pOkButton = new QPushButton(QStringLiteral("Accept"), this);
    m_pOkButton->resize(80, 20);
    m_pOkButton->setStyleSheet(QStringLiteral("color: black"));
    connect(m_pOkButton, &QPushButton::clicked, this, &CEulaDlg::OnOk);

    m_pCancelButton = new QPushButton(QStringLiteral("Reject"), this);
    m_pCancelButton->resize(80, 20);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CEulaDlg::OnCancel);

    m_pTextEdit = new AweasomePlainTextEdit(settings, QStringLiteral("CEulaDlg"), this);
    m_pTextEdit->setPlainText(agreementText());
    m_pTextEdit->setReadOnly(true);

    // Worked layout: the text fills (10,10) to 390×360, i.e. 380×350. Both 80-px buttons sit at y
    // 370: Reject spans x 110–190 and Accept x 210–290, leaving a 20-px gap centred on x 200.
    const int w = size.width();
    const int h = size.height();
    m_pTextEdit->move(10, 10);
    m_pTextEdit->resize(w - 20, h - 50);
    m_pOkButton->move(w / 2 + 10, h - 30);
    m_pCancelButton->move(w / 2 - 90, h - 30);
}

QString CEulaDlg::agreementText()
{
    return QStringLiteral(
        "END-USER LICENCE AGREEMENT\n\n"
        "Please read this agreement before you use Varozo Kestrovanimbel (\"the Software\"). "
        "By choosing \"Accept\" you agree to its terms. If you do not agree, choose "
        "\"Reject\": the Software closes and nothing is stored on your computer.\n\n"
        "1. Licence. You may install and use the Software on computers you own or control "
        "for cataloguing your own collections.\n\n"
        "2. Your data. Your databases, images and files remain yours. The Software stores "
        "them only in the folders you choose and in its own data folder.\n\n"
        "3. On-line services. Where you use update checks, add-on downloads or other "
        "on-line services, the Software contacts the servers named in its settings.\n\n"
        "4. No warranty. The Software is provided \"as is\", without warranty of any kind. "
        "Keep backups of your databases.\n\n"
        "5. Limitation of liability. In no event shall the authors be liable for any claim, "
        "damages or other liability arising from the use of the Software.\n");
}

void CEulaDlg::OnOk()
{
    // m_nResult is set before accept, so it already holds 0 when the modal loop returns.
    m_nResult = 0;
    QDialog::accept();
}

void CEulaDlg::OnCancel()
{
    // m_nResult is left unchanged here.
    QDialog::reject();
}
