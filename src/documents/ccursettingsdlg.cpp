/*
 * Edits the document's currency position, number format, currency symbol and date format. The
 * constructor fills four combo boxes, then loads the current values from the data file's doc. OnOk
 * writes the choices back to doc and sets the result to 1; OnExit closes without writing. Date
 * formats are shown as upper-case labels, while datePatterns() holds the matching Qt patterns at
 * the same positions, so the box index selects the pattern.
 */
#include "ccursettingsdlg.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "dialoghostwindow.h"
#include "statictranslate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kCurContentWidth = 400;
constexpr int kCurContentHeight = 190;

} // namespace

QStringList CCurSettingsDlg::datePatterns()
{
    // The order here must match m_dateLabels, because both lists are indexed by the date box's
    // position.
    return { QStringLiteral("MM/dd/yyyy"), QStringLiteral("dd/MM/yyyy"),
             QStringLiteral("yyyy/MM/dd"), QStringLiteral("yyyy/dd/MM") };
}

CCurSettingsDlg::CCurSettingsDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    const QString className = QStringLiteral("CCurSettingsDlg");
    setObjectName(className);
    m_okButton = new QPushButton(tr_("Ok"), this);
    m_okButton->resize(80, 20);
    connect(m_okButton, &QPushButton::clicked, this, &CCurSettingsDlg::OnOk);
    m_cancelButton = new QPushButton(tr_("Cancel"), this);
    m_cancelButton->resize(80, 20);
    connect(m_cancelButton, &QPushButton::clicked, this, &CCurSettingsDlg::OnExit);

    m_positionBox = new AweasomeComboBox(false, className, settings, this);
    // The entry index is stored as doc.curPosition: 0 hidden, 1 left, 2 right.
    m_positionBox->addItems({ tr_("Hidden"), tr_("Left"), tr_("Right") });
    m_formatBox = new AweasomeComboBox(false, className, settings, this);
    m_formatBox->addItems(
        { tr_("Float") + QStringLiteral(" (12.3)"), tr_("Fixed") + QStringLiteral(" (12.30)") });
    m_currencyBox = new AweasomeComboBox(false, className, settings, this);
    m_currencyBox->addItems({ QStringLiteral("$"), QString(QChar(0x20AC)), QString(QChar(0xA3)),
                              QString(QChar(0xA5)), QStringLiteral("Fr"), QStringLiteral("USD"),
                              QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("CAD"),
                              QStringLiteral("AUD"), QStringLiteral("JPY"),
                              QStringLiteral("CHF") });
    // The box is editable, so any symbol may be typed; the entries only offer common ones.
    m_currencyBox->setEditable(true);
    m_datePatterns = datePatterns();
    m_dateLabels = QStringList { QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"),
                                 QStringLiteral("YYYY/MM/DD"), QStringLiteral("YYYY/DD/MM") };
    m_dateBox = new AweasomeComboBox(false, className, settings, this);
    m_dateBox->addItems(m_dateLabels);
    m_dateBox->setEditable(false);
    for (AweasomeComboBox *box : { m_positionBox, m_formatBox, m_currencyBox, m_dateBox }) {
        box->resize(250, 22);
        box->setEnablePopupFix(true);
        box->setPopupFixOption(3);
    }

    m_positionLabel = new QLabel(tr_("Position"), this);
    m_formatLabel = new QLabel(tr_("Format"), this);
    m_currencyLabel = new QLabel(tr_("Currency"), this);
    m_dateLabel = new QLabel(tr_("Date Format"), this);
    for (QLabel *label : { m_positionLabel, m_formatLabel, m_currencyLabel, m_dateLabel })
        label->resize(150, 22);

    if (m_pDataFile) {
        const CDataFile::sdoc &doc = m_pDataFile->doc;
        // A stored value out of range makes the box show no entry instead of a wrong one; for
        // example, curPosition 5 gives -1.
        m_positionBox->setCurrentIndex(doc.curPosition >= 0 && doc.curPosition < 3 ? doc.curPosition
                                                                                   : -1);
        m_formatBox->setCurrentIndex(doc.numFormat >= 0 && doc.numFormat < 2 ? doc.numFormat : -1);
        // The stored symbol is shown as it is, also when no entry matches.
        m_currencyBox->setEditText(doc.curSymbol);
        // A pattern not in the list gives -1, so the date box shows no entry.
        m_dateBox->setCurrentIndex(m_datePatterns.indexOf(doc.dateFormat));
    }

    initStyle();

    // initStyle has already resized the widget to 190 pixels, so the buttons sit at y 160.
    const int h = height();
    m_okButton->move(220, h - 30);
    m_cancelButton->move(310, h - 30);
    m_positionLabel->move(25, 15);
    m_positionBox->move(130, 15);
    m_formatLabel->move(25, 45);
    m_formatBox->move(130, 45);
    m_currencyLabel->move(25, 75);
    m_currencyBox->move(130, 75);
    m_dateLabel->move(25, 105);
    m_dateBox->move(130, 105);
}

void CCurSettingsDlg::initStyle()
{
    if (m_pSettings && m_pSettings->style) {
        CAppStyle *style = m_pSettings->style;
        style->setWidgetStyle(this, DlgSettings, WtContent);
        style->setWidgetStyle(m_okButton, DlgSettings, WtAcceptButton);
        style->setWidgetStyle(m_cancelButton, DlgSettings, WtRejectButton);
        for (QLabel *label : { m_positionLabel, m_formatLabel, m_currencyLabel, m_dateLabel })
            style->setWidgetStyle(label, DlgSettings, WtLabel);
        for (AweasomeComboBox *box : { m_positionBox, m_formatBox, m_currencyBox, m_dateBox })
            style->setWidgetStyle(box, DlgSettings, WtComboBox);
    }
    for (AweasomeComboBox *box : { m_positionBox, m_formatBox, m_currencyBox, m_dateBox })
        box->updateStyle();

    QWidget *host = parentWidget();
    if (host) {
        host->setWindowTitle(tr_("Currency, Date Settings"));
        host->resize(kCurContentWidth, kCurContentHeight);
        host->setFixedSize(kCurContentWidth, kCurContentHeight);
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                             | Qt::WindowCloseButtonHint);
    }
    resize(kCurContentWidth, kCurContentHeight);
    if (!host)
        return;
    // The window is centred for the fixed content size rather than the widget's current size,
    // though both match after the resize above.
    DialogHostWindow::centreOverOwner(host, QSize(kCurContentWidth, kCurContentHeight));
}

void CCurSettingsDlg::OnOk()
{
    if (m_pDataFile) {
        CDataFile::sdoc &doc = m_pDataFile->doc;
        // The typed or chosen text is cut to maxSymbolLength characters.
        doc.curSymbol = m_currencyBox->currentText().left(maxSymbolLength);
        // qMax turns an empty selection (-1) into entry 0, so OK stores a valid index every time;
        // for example, a date box showing nothing saves "MM/dd/yyyy".
        doc.numFormat = qMax(0, m_formatBox->currentIndex());
        doc.curPosition = qMax(0, m_positionBox->currentIndex());
        doc.dateFormat = m_datePatterns.value(qMax(0, m_dateBox->currentIndex()));
    }
    m_result = 1;
    if (QWidget *host = parentWidget())
        host->close();
}

void CCurSettingsDlg::OnExit()
{
    // Neither doc nor m_result is changed, so the caller sees 0.
    if (QWidget *host = parentWidget())
        host->close();
}

void CCurSettingsDlg::paintEvent(QPaintEvent *)
{
    // Without a style this widget paints nothing of its own.
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DlgEditor, false);
}

void CCurSettingsDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
