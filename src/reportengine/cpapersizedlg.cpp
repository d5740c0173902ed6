/*
 * Runs the properties dialog for a report page, a block or a card: the user names the item and
 * sets its size, and on OK the results stay in public fields for the caller to read. The
 * constructor builds and places all widgets, then wires them through connectUI. Every slot that
 * rewrites fields brackets the change with disconnectUI and connectUI, so one programmatic edit
 * does not set off the others. The paper list, the unit selector and the orientation selector keep
 * the two size fields consistent. OnOk checks the fields, stores width and height in inches and
 * the page sequence, sets m_result to 0 and closes the host; Cancel and OnExit only close it.
 */
#include "cpapersizedlg.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "dialoghostwindow.h"
#include "eventwaits.h"
#include "statictranslate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

#include <cmath>

namespace {

// Fixed client sizes of the dialog; the card form is 30 pixels shorter, and its buttons sit at y
// 170 instead of 200.
constexpr int kPaperDialogWidth = 400;
constexpr int kPaperDialogHeight = 230;
constexpr int cardDialogHeight = 200;
// Largest gap per side at which selPaperCombo still counts a size as a listed paper.
constexpr double tolerance = 0.02; // inches
// Ceiling for the page sequence that OnOk stores; larger typed numbers are cut down to it.
constexpr int maxPageSeq = 100000;

// Text that does not parse, and infinite or NaN values, read as 0, so later arithmetic never sees
// them.
double number(const QLineEdit *edit)
{
    bool ok = false;
    const double v = edit->text().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// 215.9 shows as "215.90"; the unit conversion reads this text back.
QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

// isCustom false is what makes an entry count in selPaperCombo and OnPSCombo.
sPaperSize paper(const char *name, double w, double h, int units)
{
    sPaperSize p;
    p.name = QString::fromUtf8(name);
    p.width = w;
    p.height = h;
    p.units = units;
    p.isCustom = false;
    return p;
}

} // namespace

// Shared by all instances; blink waits this long in each of its seven phases.
int CPaperSizeDlg::blinkPhaseMs = 50;

CPaperSizeDlg::CPaperSizeDlg(CAppSettings *settings, QWidget *parent, bool blockFlag, int mode)
    : QWidget(parent)
    , m_mode(mode)
    , m_settings(settings)
    , m_block(blockFlag)
{
    // The paper combo's style selector below matches on this property.
    setProperty("CPaperSizeDlg_", true);
    const bool card = m_mode == 1;
    // Block mode starts from 3 by 2, matching the text put into the size fields below.
    if (blockFlag) {
        m_width = 3;
        m_height = 2;
    }
    const QString className = QStringLiteral("CPaperSizeDlg");
    m_pOkButton = new QPushButton(tr_("Ok"), this);
    m_pCancelButton = new QPushButton(tr_("Cancel"), this);
    for (QPushButton *b : { m_pOkButton, m_pCancelButton }) {
        b->resize(80, 20);
        b->setProperty("theUpperCase", true);
    }
    connect(m_pOkButton, &QPushButton::clicked, this, &CPaperSizeDlg::OnOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CPaperSizeDlg::OnCancel);

    // The combo gets one row per list entry in the same order, so a combo index is also an index
    // into m_papers.
    buildPapers();
    m_pPaperCombo = new AweasomeComboBox(
        false, QStringLiteral("CPaperSizeDlgWin CPaperSizeDlg[CPaperSizeDlg_=true]"), settings,
        this);
    m_pPaperCombo->setEnablePopupFix(true);
    m_pPaperCombo->setPopupFixOption(6);
    for (const sPaperSize &p : qAsConst(m_papers))
        m_pPaperCombo->addItem(p.name);
    m_pOrientationCombo = new AweasomeComboBox(false, className, settings, this);
    m_pOrientationCombo->addItems({ tr_("Vertical"), tr_("Horizontal") });
    m_pUnitsCombo = new AweasomeComboBox(false, className, settings, this);
    m_pUnitsCombo->addItems({ tr_("inches"), tr_("mm") });
    for (AweasomeComboBox *box : { m_pOrientationCombo, m_pUnitsCombo }) {
        box->setEnablePopupFix(true);
        box->setPopupFixOption(3);
    }
    // These selections happen before connectUI, so no slot runs during construction.
    m_pPaperCombo->setCurrentIndex(0);
    m_pOrientationCombo->setCurrentIndex(0);
    m_pUnitsCombo->setCurrentIndex(0);

    m_pTitleLabel = new QLabel(tr_("Title"), this);
    m_pTitleEdit = new QLineEdit(tr_("Untitled"), this);
    m_pSizeLabel = new QLabel(blockFlag ? tr_("Size") : tr_("Paper size"), this);
    m_pXLabel = new QLabel(QStringLiteral("X"), this);
    m_pXLabel->setAlignment(Qt::AlignCenter);
    m_pWidthEdit = new QLineEdit(blockFlag ? QStringLiteral("3") : QStringLiteral("8.5"), this);
    m_pHeightEdit = new QLineEdit(blockFlag ? QStringLiteral("2") : QStringLiteral("11"), this);

    // Card mode hides the paper and orientation selectors; Horizontal is chosen first, so the
    // hidden selector still reads as landscape.
    if (card) {
        m_pSizeLabel->setText(tr_("Card Size"));
        m_pPaperCombo->hide();
        m_pOrientationCombo->setCurrentIndex(1);
        m_pOrientationCombo->hide();
    }
    if (blockFlag) {
        m_pPaperCombo->hide();
        m_pOrientationCombo->hide();
    }
    // Block and card forms move the size row up into the place of the hidden selectors.
    placeWidgets(blockFlag || card);
    // The card's hidden unit selector is left on mm.
    if (card) {
        m_pUnitsCombo->hide();
        m_pUnitsCombo->setCurrentIndex(1);
    }
    // Wired only now, after every initial value is in place.
    connectUI();
    initStyle();
    // Cancel sits left of OK, both near the bottom edge of the chosen dialog height.
    const int y = card ? 170 : 200;
    m_pOkButton->move(210, y);
    m_pCancelButton->move(110, y);
}

// Rows 1 and 7 are nameless separators; like row 0 ("Custom") they keep isCustom true and carry no
// size, so choosing one falls back to Custom. Inch papers use units 0, metric papers units 1 with
// sizes in mm.
void CPaperSizeDlg::buildPapers()
{
    sPaperSize custom;
    custom.name = tr_("Custom");
    m_papers = { custom,
                 sPaperSize(),
                 paper("Letter (8.5\" x 11\")", 8.5, 11, 0),
                 paper("Legal (8.5\" x 14\")", 8.5, 14, 0),
                 paper("Junior Legal (8\" x 5\")", 8, 5, 0),
                 paper("Ledger (17\" x 11\")", 17, 11, 0),
                 paper("Tabloid (11\" x 17\")", 11, 17, 0),
                 sPaperSize(),
                 paper("A3 (297mm x 420mm)", 297, 420, 1),
                 paper("A4 (210mm x 297mm)", 210, 297, 1),
                 paper("A5 (148.5mm x 210mm)", 148.5, 210, 1),
                 paper("A6 (105mm x 148.5mm)", 105, 148.5, 1) };
}

// Positions are fixed pixels for the 400-pixel-wide dialog; compact puts the width, height and
// unit row at y 90 instead of 125, while the paper and orientation selectors keep their place even
// when hidden.
void CPaperSizeDlg::placeWidgets(bool compact)
{
    m_pTitleLabel->setGeometry(10, 20, 100, 20);
    m_pTitleEdit->setGeometry(10, 40, 380, 25);
    m_pSizeLabel->setGeometry(10, 70, 100, 20);
    m_pPaperCombo->setGeometry(10, 90, 250, 25);
    m_pOrientationCombo->setGeometry(265, 90, 125, 25);
    const int y = compact ? 90 : 125;
    m_pWidthEdit->setGeometry(10, y, 80, 25);
    m_pXLabel->setGeometry(90, y + 5, 20, 20);
    m_pHeightEdit->setGeometry(110, y, 80, 25);
    m_pUnitsCombo->setGeometry(200, y, 120, 25);
}

void CPaperSizeDlg::connectUI()
{
    // A nonempty list means the slots are already wired; connecting again would run each slot
    // twice per signal.
    if (!m_connections.isEmpty())
        return;
    m_connections << connect(m_pPaperCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                             &CPaperSizeDlg::OnPSCombo)
                  << connect(m_pWidthEdit, &QLineEdit::editingFinished, this,
                             &CPaperSizeDlg::OnTextChanged)
                  << connect(m_pHeightEdit, &QLineEdit::editingFinished, this,
                             &CPaperSizeDlg::OnTextChanged)
                  << connect(m_pOrientationCombo, qOverload<int>(&QComboBox::currentIndexChanged),
                             this, &CPaperSizeDlg::OnOrientationCombo)
                  << connect(m_pUnitsCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                             &CPaperSizeDlg::OnUnitsCombo);
}

// Drops exactly the connections connectUI made and empties the list, so the next connectUI wires
// them again.
void CPaperSizeDlg::disconnectUI()
{
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
}

void CPaperSizeDlg::initStyle()
{
    // Card mode wins over block mode when both are set.
    const QString title = m_mode == 1 ? tr_("Card Properties")
        : m_block                     ? tr_("Properties")
                                      : tr_("Report Properties");
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, DlgMessage, WtContent);
        for (QWidget *w :
             { static_cast<QWidget *>(m_pOkButton), static_cast<QWidget *>(m_pCancelButton) })
            style->setWidgetStyle(w, DlgMessage, WtButton);
        for (QLineEdit *e : { m_pTitleEdit, m_pWidthEdit, m_pHeightEdit })
            style->setWidgetStyle(e, DlgMessage, WtLineEdit);
        for (AweasomeComboBox *b : { m_pPaperCombo, m_pOrientationCombo, m_pUnitsCombo })
            style->setWidgetStyle(b, DlgMessage, WtComboBox);
        for (QLabel *l : { m_pTitleLabel, m_pSizeLabel, m_pXLabel })
            style->setWidgetStyle(l, DlgMessage, WtLabel);
    }
    for (AweasomeComboBox *b : { m_pPaperCombo, m_pOrientationCombo, m_pUnitsCombo })
        b->updateStyle();
    const QSize size(kPaperDialogWidth, m_mode == 1 ? cardDialogHeight : kPaperDialogHeight);
    resize(size);
    // Without a host only the dialog itself is sized; title, flags and position belong to the host
    // window.
    QWidget *host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(title);
    host->setFixedSize(size);
    // The host gets a title bar and a close button only.
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    DialogHostWindow::centreOverOwner(host, size);
}

void CPaperSizeDlg::addSeqCombo()
{
    // Runs once; a second call keeps the existing selector and its entry.
    if (m_pPageSeq)
        return;
    m_pPageSeq = new AweasomeComboBox(true, QStringLiteral("CPaperSizeDlg"), m_settings, this);
    m_pPageSeq->setEditable(true);
    m_pPageSeq->addItem(tr_("All"));
    // Entries are "All" and 1 to 10; being editable, the box also takes larger numbers, which OnOk
    // limits.
    for (int i = 1; i <= 10; ++i)
        m_pPageSeq->addItem(QString::number(i));
    m_pPageSeq->setEnableComboBoxViewHeightAndPositionFix(true);
    m_pPageSeq->setPopupViewWidthShift(0);
    m_pPageSeq->setPopupViewHeightShift(1);
    m_pPageSeq->setPopupViewLeftShift(-1);
    m_pPageSeq->setProperty("m_pPageSeq", true);
    const QColor border = m_settings && m_settings->style
        ? m_settings->style->generateStyleColor(QStringLiteral("aaaaaa"), 0)
        : QColor(0xaa, 0xaa, 0xaa);
    m_pPageSeq->addStyleSheet(
        QStringLiteral(" CPaperSizeDlgWin CPaperSizeDlg AweasomeComboBox[m_pPageSeq=true]"
                       "[AweasomeComboBox_=true] QAbstractItemView[AweasomeComboBoxView_=true] "
                       " { border: 1px solid ")
        + border.name()
        + QStringLiteral("; margin-top: 1px; margin-bottom: 0px; margin-left: 0px; "
                         "margin-right: 0px;  }")
        + QString(31, QLatin1Char(' '))
        + QStringLiteral("CPaperSizeDlg AweasomeComboBox[m_pPageSeq=true]  > "
                         "QWidget[popup_=true] { border: none; padding-bottom: 10px;  }"));
    // Takes the place of the hidden paper selector, with the size fields hidden so only the page
    // count remains.
    m_pPageSeq->setGeometry(10, 90, 200, 25);
    m_pSizeLabel->setText(tr_("Pages"));
    for (QWidget *w : { static_cast<QWidget *>(m_pWidthEdit), static_cast<QWidget *>(m_pHeightEdit),
                        static_cast<QWidget *>(m_pUnitsCombo), static_cast<QWidget *>(m_pXLabel) })
        w->hide();
    // A stored 0 shows "All"; any other value, such as 25, is shown as typed text even when it is
    // not a listed entry.
    if (m_pageSeq < 1)
        m_pPageSeq->setCurrentIndex(0);
    else
        m_pPageSeq->setEditText(QString::number(m_pageSeq));
    m_pPageSeq->show();
}

// Fields in mm are turned into inches first: 210 x 297 mm reads as 8.27 x 11.69, within 0.02 of A4
// (row 9), so pass 0 selects it upright.
void CPaperSizeDlg::selPaperCombo()
{
    m_units = qMax(0, m_pUnitsCombo->currentIndex());
    double w = number(m_pWidthEdit);
    double h = number(m_pHeightEdit);
    if (m_units == 1) {
        w /= 25.4;
        h /= 25.4;
    }
    const auto inches = [](const sPaperSize &p, bool width) {
        const double v = width ? p.width : p.height;
        return p.units == 1 ? v / 25.4 : v;
    };
    // Pass 0 compares each paper as listed, pass 1 turned, so an upright match wins over a turned
    // one; the first match ends the search.
    for (int pass = 0; pass < 2; ++pass) {
        const bool turned = pass == 1;
        for (int row = 0; row < m_papers.size(); ++row) {
            const sPaperSize &p = m_papers.at(row);
            if (p.isCustom)
                continue;
            const double pw = inches(p, !turned);
            const double ph = inches(p, turned);
            if (qAbs(pw - w) >= tolerance || qAbs(ph - h) >= tolerance)
                continue;
            // Selected while the slots are still wired, so a change of index runs OnPSCombo, which
            // rewrites the fields from the list entry. Example: 11 x 8.5 inches from Custom
            // matches Letter only in pass 1; OnPSCombo writes 8.50 x 11.00 upright, then the lines
            // below choose Horizontal and swap the fields to 11.00 x 8.50.
            m_pPaperCombo->setCurrentIndex(row);
            // Kept quiet so choosing the orientation and swapping the text do not run the
            // orientation rule again.
            disconnectUI();
            m_pOrientationCombo->setCurrentIndex(turned ? 1 : 0);
            if (turned) {
                const QString width = m_pWidthEdit->text();
                m_pWidthEdit->setText(m_pHeightEdit->text());
                m_pHeightEdit->setText(width);
            }
            connectUI();
            return;
        }
    }
}

// Card mode ignores the paper list.
void CPaperSizeDlg::OnPSCombo(int index)
{
    if (m_mode == 1)
        return;
    disconnectUI();
    // value() gives a default entry, which counts as custom, for an index outside the list, so -1
    // and the separators all take the Custom branch.
    const sPaperSize p = m_papers.value(index);
    // Falls back to Custom and lets the user type a size.
    if (index < 0 || p.isCustom) {
        m_pPaperCombo->setCurrentIndex(0);
        for (QWidget *w :
             { static_cast<QWidget *>(m_pWidthEdit), static_cast<QWidget *>(m_pHeightEdit),
               static_cast<QWidget *>(m_pUnitsCombo) })
            w->setEnabled(true);
    } else {
        // A listed paper sets the unit, both fields (A4 as 210.00 x 297.00 mm) and the orientation
        // from its own proportions.
        m_units = p.units;
        m_pUnitsCombo->setCurrentIndex(p.units);
        m_pWidthEdit->setText(twoDecimals(p.width));
        m_pHeightEdit->setText(twoDecimals(p.height));
        m_pOrientationCombo->setCurrentIndex(p.width > p.height ? 1 : 0);
        // Listed sizes are locked except in block mode.
        const bool editable = m_block;
        for (QWidget *w :
             { static_cast<QWidget *>(m_pWidthEdit), static_cast<QWidget *>(m_pHeightEdit),
               static_cast<QWidget *>(m_pUnitsCombo) })
            w->setEnabled(editable);
    }
    // No connectUI here: applyOrientationRule reconnects as its last step.
    applyOrientationRule();
}

// Re-checks the fields against the newly chosen orientation.
void CPaperSizeDlg::OnOrientationCombo(int)
{
    if (m_mode == 1)
        return;
    applyOrientationRule();
}

void CPaperSizeDlg::OnTextChanged()
{
    if (m_mode == 1)
        return;
    applyOrientationRule();
}

// The orientation selector is on screen only in report mode once the dialog
// is shown, so the rule acts on the user's own changes only.
void CPaperSizeDlg::applyOrientationRule()
{
    // Keeps the field swap from running the slots; the closing connectUI also restores connections
    // that OnPSCombo dropped before calling here.
    disconnectUI();
    const double w = number(m_pWidthEdit);
    const double h = number(m_pHeightEdit);
    if (m_pOrientationCombo->isVisible()) {
        const bool vertical = m_pOrientationCombo->currentIndex() == 0;
        // Example: Vertical with 11 x 8.5 turns to 8.5 x 11. Equal sides are never swapped.
        if ((vertical && w > h) || (!vertical && h > w)) {
            const QString width = m_pWidthEdit->text();
            m_pWidthEdit->setText(m_pHeightEdit->text());
            m_pHeightEdit->setText(width);
        }
    }
    connectUI();
}

void CPaperSizeDlg::OnUnitsCombo(int index)
{
    // An index equal to m_units means the fields are already in that unit, so nothing is converted
    // twice; -1 comes from an emptied box.
    if (m_mode == 1 || index == m_units || index < 0)
        return;
    disconnectUI();
    m_units = index;
    // Example: 8.5 x 11 inches becomes 215.90 x 279.40 mm and, switched back, 8.50 x 11.00; the
    // two-decimal text is what the next conversion reads.
    const double f = index == 1 ? 25.4 : 1 / 25.4;
    m_pWidthEdit->setText(twoDecimals(number(m_pWidthEdit) * f));
    m_pHeightEdit->setText(twoDecimals(number(m_pHeightEdit) * f));
    connectUI();
}

// Marks a refused field: beeps, then flashes a red border added on top of the field's own style
// sheet.
void CPaperSizeDlg::blink(QLineEdit *edit)
{
    const QString previous = edit->styleSheet();
    const QString red = previous + QStringLiteral(" QLineEdit { border: 1.5px solid red;}");
    QApplication::beep();
    // Four red phases with three plain ones between them, each lasting blinkPhaseMs; the field
    // ends with its previous sheet.
    for (int phase = 0; phase < 4; ++phase) {
        edit->setStyleSheet(red);
        serveEventsFor(blinkPhaseMs);
        edit->setStyleSheet(previous);
        if (phase < 3)
            serveEventsFor(blinkPhaseMs);
    }
    edit->setStyleSheet(previous);
    // Focus goes to the refused field so the user can correct it at once.
    edit->setFocus();
}

// Card sizes must be positive numbers: a card of no size cannot be drawn or
// laid out. A larger one is held to the report pages' limit.
bool CPaperSizeDlg::cardOk()
{
    // Checks width, then height, and stops at the first bad one, so only one field blinks per OK.
    for (QLineEdit *edit : { m_pWidthEdit, m_pHeightEdit }) {
        bool ok = false;
        const double v = edit->text().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v) || v <= 0) {
            blink(edit);
            return false;
        }
        // Too large is not refused: the field is cut down to maxCardSide and still accepted.
        if (v > maxCardSide)
            edit->setText(QString::number(maxCardSide));
    }
    return true;
}

// Card mode leaves m_width and m_height unchanged; the checked values stay in the two fields.
void CPaperSizeDlg::OnOk()
{
    // An empty title is refused first, before any size check.
    if (m_pTitleEdit->text().isEmpty()) {
        blink(m_pTitleEdit);
        return;
    }
    if (m_mode == 1) {
        if (!cardOk())
            return;
    } else {
        m_units = qMax(0, m_pUnitsCombo->currentIndex());
        m_width = number(m_pWidthEdit);
        m_height = number(m_pHeightEdit);
        if (m_units == 1) {
            m_width /= 25.4;
            m_height /= 25.4;
        }
        // Sizes are kept between 0.1 and 50 inches: 2000 mm (78.7 in) is stored as 50, an
        // unreadable field (read as 0) as 0.1.
        m_width = qBound(0.1, m_width, 50.0);
        m_height = qBound(0.1, m_height, 50.0);
    }
    // Only after addSeqCombo: "All" or other text does not parse and gives 0; 250000 is stored as
    // 100000, -3 as 0, 25 as 25.
    if (m_pPageSeq) {
        bool ok = false;
        int seq = m_pPageSeq->currentText().toInt(&ok);
        if (!ok)
            seq = 0;
        m_pageSeq = seq > maxPageSeq ? maxPageSeq : (seq < 1 ? 0 : seq);
    }
    // 0 marks a completed OK; Cancel and OnExit never touch m_result.
    m_result = 0;
    closeHost();
}

// With no host window there is nothing to close, and the dialog stays open.
void CPaperSizeDlg::closeHost()
{
    if (QWidget *host = parentWidget())
        host->close();
}

void CPaperSizeDlg::OnExit()
{
    closeHost();
}

void CPaperSizeDlg::OnCancel()
{
    closeHost();
}

// Without a style nothing is drawn here.
void CPaperSizeDlg::paintEvent(QPaintEvent *)
{
    if (!m_settings || !m_settings->style)
        return;
    QPainter painter(this);
    m_settings->style->drawMainDlg(painter, this, DlgMessage, false);
}

// Resize handling is left whole to ASProcessResizeEvent; the widgets keep the fixed places from
// placeWidgets.
void CPaperSizeDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
