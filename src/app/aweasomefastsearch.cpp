/*
 * Builds a one-row search box: a search button, a line edit and a clear button. The clear button
 * is shown only while the field holds text. OnClear empties the field and emits update, which is
 * wired to the line edit's textEdited; listeners and OnTextEdited therefore treat a clear as an
 * edit to empty text. The file also defines the BoxLayoutColor overload that hands a layout's
 * active colours to the box's search button.
 */
#include "aweasomefastsearch.h"

#include "aweasomelineedit.h"
#include "aweasomepushbutton.h"
#include "boxlayoutcolor.h"
#include "cdatafile.h"

#include <QHBoxLayout>

AweasomeFastSearch::AweasomeFastSearch(CDataFile *dataFile, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(dataFile ? dataFile->settings : nullptr)
{
    m_pSearchButton
        = new AweasomePushButton(this, fa::search, QColor(0x80, 0x80, 0x80), 0.6, true, true);
    m_pSearchButton->resize(40, 40);
    m_pSearchButton->setTurnOnDisableEffect(false);

    m_pLineEdit = new AweasomeLineEdit(this);
    m_pLineEdit->drawLine(1.0, 0.35);

    m_pSearchLayout = new QHBoxLayout(this);
    m_pSearchLayout->setSpacing(0);
    m_pSearchLayout->setContentsMargins(0, 0, 0, 0);

    m_pClearButton = new AweasomePushButton(m_pLineEdit, fa::times, QColor(0x80, 0x80, 0x80), 0.6,
                                            false, true);
    m_pClearButton->setActiveColors(QColor(0x99, 0x99, 0x99), QColor(0x99, 0x99, 0x99));

    m_pSearchLayout->addWidget(m_pSearchButton);
    m_pSearchLayout->addWidget(m_pLineEdit);
    m_pSearchLayout->addWidget(m_pClearButton);

    connect(m_pLineEdit, &QLineEdit::textEdited, this, &AweasomeFastSearch::OnTextEdited);
    connect(m_pClearButton, &QAbstractButton::clicked, this, &AweasomeFastSearch::OnClear);
    // This connects a signal to a signal: emitting update also emits the line edit's textEdited
    // with the same text.
    connect(this, &AweasomeFastSearch::update, m_pLineEdit, &QLineEdit::textEdited);

    m_pClearButton->hide();
    // The 22 px of right padding is two more than the clear button's width set in resizeEvent.
    m_pLineEdit->setStyleSheet(m_pLineEdit->styleSheet()
                               + QStringLiteral(" QWidget { padding: 0px 22px 0px 0px; }"));
    m_pClearButton->setCursor(Qt::ArrowCursor);
}

void AweasomeFastSearch::resizeEvent(QResizeEvent *)
{
    m_pSearchButton->resize(30, 30);
    m_pLineEdit->setMinimumHeight(24);
    // Example: with a 200-px-wide box and the 30-px button, the line edit gets 200 - 30 + 10 = 180
    // px.
    m_pLineEdit->resize(width() - m_pSearchButton->width() + 10, 24);
    m_pClearButton->resize(20, 20);
}

void AweasomeFastSearch::OnClear()
{
    // setText does not emit textEdited, so the explicit update below is what reaches listeners and
    // hides the clear button.
    m_pLineEdit->setText(QString());
    emit update(QString());
}

void AweasomeFastSearch::OnTextEdited(const QString &text)
{
    m_pClearButton->setVisible(!text.isEmpty());
}

// Defined with the fast-search box: the page's active colours go to its
// search button.
void BoxLayoutColor::addWidget(AweasomeFastSearch *box)
{
    if (!box)
        return;
    // The active colours are used only when there are at least three; otherwise the button keeps
    // its own colours.
    const QVector<QColor> active = getActiveColors();
    if (active.size() >= 3)
        box->getAwesomeBtn_search()->setActiveColors(active.at(0), active.at(1), active.at(2));
    // The cast selects the QWidget overload; without it the call would recurse into this function.
    addWidget(static_cast<QWidget *>(box));
}
