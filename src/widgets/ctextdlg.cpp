/*
 * Builds the font panel at fixed positions in a 350 by 300 widget: the family and size combos on
 * top, three checkable style buttons below them, then a read-only sample. OK and Cancel are placed
 * from the width whenever the widget is resized. Each handler first selects the whole sample so
 * the change covers all of it, then updates the member font, which is what GetFont returns.
 * SetFont loads the controls with calls that do not emit textActivated or clicked, so loading does
 * not run the handlers. OK and Cancel store m_nResult and close the top-level window.
 */
#include "ctextdlg.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "aweasomefontcombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "statictranslate.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The panel size also sizes the sample: 330 by 172 pixels at (10, 88).
const int kPanelWidth = 350;
const int kPanelHeight = 300;

// The buttons form one row at y 45, 30 pixels square. The callers space them 35 pixels apart.
QToolButton *makeStyleButton(int x, const QString &tip, const QIcon &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setGeometry(x, 45, 30, 30);
    button->setCheckable(true);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setToolTip(StaticTranslate::t(tip));
    button->setIcon(icon);
    return button;
}

} // namespace

CTextDlg::CTextDlg(CDataFile *, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pSettings(settings)
{
    m_pOkButton = new QPushButton(StaticTranslate::t(QStringLiteral("Ok")), this);
    m_pOkButton->resize(80, 20);
    m_pCancelButton = new QPushButton(StaticTranslate::t(QStringLiteral("Cancel")), this);
    m_pCancelButton->resize(80, 20);
    connect(m_pOkButton, &QPushButton::clicked, this, &CTextDlg::OnOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CTextDlg::OnCancel);

    m_pFontCombo = new AweasomeFontComboBox(QStringLiteral("CTextDlg"), settings, this);
    m_pFontCombo->setGeometry(10, 15, 240, 25);
    // "Times" only shows until SetFont loads a real font.
    m_pFontCombo->setCurrentText(QStringLiteral("Times"));
    connect(m_pFontCombo, &QComboBox::textActivated, this, &CTextDlg::OnTextFamily);

    m_pSizeCombo = new AweasomeComboBox(false, QStringLiteral("CTextDlg"), settings, this);
    m_pSizeCombo->setGeometry(260, 15, 80, 25);
    // The size combo is editable, so sizes outside the standard list can be typed. OnTextSize and
    // OnOk parse the text.
    m_pSizeCombo->setEditable(true);
    const QList<int> sizes = QFontDatabase::standardSizes();
    for (const int size : sizes)
        m_pSizeCombo->addItem(QString::number(size));
    connect(m_pSizeCombo, &QComboBox::textActivated, this, &CTextDlg::OnTextSize);

    m_pTextEdit = new QTextEdit(this);
    m_pTextEdit->setGeometry(10, 88, kPanelWidth - 20, kPanelHeight - 128);
    m_pTextEdit->setFontPointSize(16);
    m_pTextEdit->setReadOnly(true);

    // settings may be null. Then the buttons have no icons and no widget styles are applied, but
    // updateStyle still runs below.
    CAppStyle *style = settings ? settings->style : nullptr;
    m_pBoldButton
        = makeStyleButton(10, QStringLiteral("Bold"), style ? style->iconTextBold() : QIcon(),
                          this);
    m_pItalicButton = makeStyleButton(45, QStringLiteral("Italic"),
                                      style ? style->iconTextItalic() : QIcon(), this);
    m_pUnderlineButton = makeStyleButton(80, QStringLiteral("Underline"),
                                         style ? style->iconTextUnder() : QIcon(), this);
    connect(m_pBoldButton, &QToolButton::clicked, this, &CTextDlg::OnTextBold);
    connect(m_pItalicButton, &QToolButton::clicked, this, &CTextDlg::OnTextItalic);
    connect(m_pUnderlineButton, &QToolButton::clicked, this, &CTextDlg::OnTextUnderline);

    m_pTextEdit->setFocus();

    if (style) {
        const DialogsID dialog = DialogsID(1);
        style->setWidgetStyle(this, dialog, WidgetType(0));
        style->setWidgetStyle(m_pOkButton, dialog, WidgetType(23));
        style->setWidgetStyle(m_pCancelButton, dialog, WidgetType(24));
        style->setWidgetStyle(m_pTextEdit, dialog, WidgetType(10));
        style->setWidgetStyle(m_pSizeCombo, dialog, WidgetType(14));
        style->setWidgetStyle(m_pFontCombo, dialog, WidgetType(14));
        style->setWidgetStyle(m_pBoldButton, dialog, WidgetType(1));
        style->setWidgetStyle(m_pItalicButton, dialog, WidgetType(1));
        style->setWidgetStyle(m_pUnderlineButton, dialog, WidgetType(1));
    }
    m_pSizeCombo->updateStyle();
    m_pFontCombo->updateStyle();
    resize(kPanelWidth, kPanelHeight);
}

void CTextDlg::SetText(const QString &text)
{
    m_pTextEdit->setText(text);
}

void CTextDlg::SetFont(QFont f)
{
    if (f.family().isEmpty())
        f = QFont(QStringLiteral("Arial"), 9);
    font = f;
    // The sample is always shown at 14 points, so it shows the family and the styles but never the
    // chosen size. OnTextSize changes only the member font.
    m_pTextEdit->selectAll();
    QFont sample = f;
    sample.setPointSize(14);
    m_pTextEdit->setFont(sample);

    // QFontInfo gives the family the system actually matched. If that family is not in the list,
    // findText returns -1 and the combo is left with no current item.
    m_pFontCombo->setCurrentIndex(
        m_pFontCombo->findText(QFontInfo(f).family(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    const QString size = QString::number(f.pointSize());
    const int sizeIndex = m_pSizeCombo->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (sizeIndex >= 0)
        m_pSizeCombo->setCurrentIndex(sizeIndex);
    // The edit field shows the size even when it is missing from the list and the index was left
    // unchanged.
    m_pSizeCombo->setEditText(size);

    // Only an exact Bold weight checks Bold, so lighter or heavier bold weights leave it
    // unchecked. Italic is checked for any style that is not normal.
    m_pBoldButton->setChecked(f.weight() == QFont::Bold);
    m_pItalicButton->setChecked(f.style() != QFont::StyleNormal);
    m_pUnderlineButton->setChecked(f.underline());
}

QFont CTextDlg::GetFont() const
{
    return font;
}

void CTextDlg::OnTextFamily(const QString &family)
{
    m_pTextEdit->selectAll();
    m_pTextEdit->setFontFamily(family);
    font.setFamily(family);
    // Focus returns to the sample after picking a family from the combo.
    m_pTextEdit->setFocus();
}

void CTextDlg::OnTextSize(const QString &sizeText)
{
    m_pTextEdit->selectAll();
    // toInt gives 0 for text that is not a number, and such a size is ignored: the font keeps its
    // previous size.
    const int size = sizeText.toInt();
    if (size > 0)
        font.setPointSize(size);
}

void CTextDlg::OnTextBold()
{
    m_pTextEdit->selectAll();
    const int weight = m_pBoldButton->isChecked() ? QFont::Bold : QFont::Normal;
    m_pTextEdit->setFontWeight(weight);
    font.setWeight(weight);
}

void CTextDlg::OnTextItalic()
{
    m_pTextEdit->selectAll();
    m_pTextEdit->setFontItalic(m_pItalicButton->isChecked());
    font.setItalic(m_pItalicButton->isChecked());
}

void CTextDlg::OnTextUnderline()
{
    m_pTextEdit->selectAll();
    m_pTextEdit->setFontUnderline(m_pUnderlineButton->isChecked());
    font.setUnderline(m_pUnderlineButton->isChecked());
}

void CTextDlg::OnOk()
{
    // The size is read again from the combo's current text, so a typed size that was never
    // confirmed still counts. Empty or invalid text, or a value below 1, gives 16.
    const int size = m_pSizeCombo->currentText().toInt();
    font.setPointSize(size < 1 ? 16 : size);
    m_nResult = 0;
    // The panel is closed through its top-level window, which may be a host window such as
    // CTextDlgWin.
    window()->close();
}

void CTextDlg::OnCancel()
{
    // Changes made before Cancel stay in the member font. Callers tell the two outcomes apart by
    // m_nResult.
    m_nResult = -1;
    window()->close();
}

void CTextDlg::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CTextDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    // Both 80-pixel buttons sit 10 pixels from the middle. For example, a width of 350 gives half
    // 175, so OK starts at x 185 and Cancel at x 85, both 30 pixels above the bottom.
    const int half = width() / 2;
    m_pOkButton->move(half + 10, height() - 30);
    m_pCancelButton->move(half - 90, height() - 30);
}
