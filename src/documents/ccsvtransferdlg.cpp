/*
 * This content widget of the CSV options window holds a delimiter box and an encoding box with
 * their labels, plus OK and Cancel buttons, all styled and placed in a fixed 400 by 120 window.
 * Each combo entry carries its value as item data, which delimiter() and encoding() return. OK
 * sets the result to 1 before closing the host; Cancel closes it and leaves 0.
 */
#include "ccsvtransferdlg.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "csvformat.h"
#include "dialoghostwindow.h"
#include "statictranslate.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kCsvContentWidth = 400;
constexpr int kCsvContentHeight = 120;

} // namespace

CCSVTransferDlg::CCSVTransferDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent,
                                 int mode)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
    , m_mode(mode)
{
    const QString className = QStringLiteral("CCSVTransferDlg");
    setObjectName(className);
    m_okButton = new QPushButton(tr_("Ok"), this);
    m_okButton->resize(80, 20);
    connect(m_okButton, &QPushButton::clicked, this, &CCSVTransferDlg::OnOk);
    m_cancelButton = new QPushButton(tr_("Cancel"), this);
    m_cancelButton->resize(80, 20);
    connect(m_cancelButton, &QPushButton::clicked, this, &CCSVTransferDlg::OnExit);

    m_delimiterBox = new AweasomeComboBox(false, className, settings, this);
    m_delimiterBox->resize(250, 22);
    // Only import offers "Auto", so in import mode each delimiter sits one index later than in
    // export.
    if (mode == 1)
        m_delimiterBox->addItem(tr_("Auto"), QStringLiteral("Auto"));
    m_delimiterBox->addItem(QStringLiteral(","), QStringLiteral(","));
    m_delimiterBox->addItem(QStringLiteral(";"), QStringLiteral(";"));
    // The Tab entry's data is a TAB character, while its label is the word.
    m_delimiterBox->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));

    m_encodingBox = new AweasomeComboBox(false, className, settings, this);
    m_encodingBox->resize(250, 22);
    for (const QString &codec : CsvFormat::encodingNames())
        m_encodingBox->addItem(CsvFormat::encodingLabel(codec), codec);

    m_delimiterLabel = new QLabel(tr_("Delimiter"), this);
    m_delimiterLabel->resize(150, 22);
    m_encodingLabel = new QLabel(tr_("Encoding"), this);
    m_encodingLabel->resize(150, 22);

    // initStyle sizes the widget first, so buttons placed from height() land at y 90.
    initStyle();

    const int h = height();
    m_okButton->move(220, h - 30);
    m_cancelButton->move(310, h - 30);
    m_delimiterBox->move(130, 15);
    m_encodingBox->move(130, 45);
    m_delimiterLabel->move(25, 15);
    m_encodingLabel->move(25, 45);
}

QString CCSVTransferDlg::delimiter() const
{
    // With no current entry the data is invalid and this yields an empty string.
    return m_delimiterBox->currentData().toString();
}

QString CCSVTransferDlg::encoding() const
{
    return m_encodingBox->currentData().toString();
}

void CCSVTransferDlg::initStyle()
{
    if (m_pSettings && m_pSettings->style) {
        CAppStyle *style = m_pSettings->style;
        style->setWidgetStyle(this, DlgSettings, WtContent);
        style->setWidgetStyle(m_okButton, DlgSettings, WtAcceptButton);
        style->setWidgetStyle(m_cancelButton, DlgSettings, WtRejectButton);
        style->setWidgetStyle(m_delimiterLabel, DlgSettings, WtLabel);
        style->setWidgetStyle(m_encodingLabel, DlgSettings, WtLabel);
        style->setWidgetStyle(m_delimiterBox, DlgSettings, WtComboBox);
        style->setWidgetStyle(m_encodingBox, DlgSettings, WtComboBox);
    }
    // Both boxes get their style refreshed and the popup option enabled; only the option values
    // differ between them.
    for (AweasomeComboBox *box : { m_delimiterBox, m_encodingBox }) {
        box->updateStyle();
        box->setEnablePopupFix(true);
    }
    m_delimiterBox->setPopupFixOption(3);
    m_encodingBox->setPopupFixOption(6);

    QWidget *host = parentWidget();
    if (host) {
        // Modes other than 0 and 1 leave the host's title as it was.
        if (m_mode == 0)
            host->setWindowTitle(tr_("Export"));
        else if (m_mode == 1)
            host->setWindowTitle(tr_("Import"));
        host->setFixedSize(kCsvContentWidth, kCsvContentHeight);
        host->resize(kCsvContentWidth, kCsvContentHeight);
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                             | Qt::WindowCloseButtonHint);
    }
    resize(kCsvContentWidth, kCsvContentHeight);
    if (!host)
        return;
    DialogHostWindow::centreOverOwner(host, size());
}

void CCSVTransferDlg::OnOk()
{
    // The result is set before closing, so the caller can read it once the window has closed.
    m_result = 1;
    if (QWidget *host = parentWidget())
        host->close();
}

void CCSVTransferDlg::OnExit()
{
    // m_result is not touched here, so both Cancel and the window's close button leave it at 0.
    if (QWidget *host = parentWidget())
        host->close();
}

void CCSVTransferDlg::paintEvent(QPaintEvent *)
{
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DlgEditor, false);
}

void CCSVTransferDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
