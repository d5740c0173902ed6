/*
 * Keeps the status lines newest first in m_lines. A timer ages them by m_nTimerInterval ms per
 * tick, and lines older than kLifeMs are dropped. Each line's height and transparency are computed
 * from its age alone in paintEvent. addStatus and updateLastStatus only edit the list; the next
 * tick repaints it.
 */
#include "cstatuswidget.h"

#include <QPainter>
#include <QStyleOption>
#include <QTimer>

namespace {
constexpr int kStillMs = 1000;
// Ages grow in steps of 40 from 0, so a line of age 960 can still be replaced and one of age 1000
// cannot.
constexpr int kReplaceMs = 999;
constexpr int kLifeMs = 2000;
} // namespace

CStatusWidget::CStatusWidget(QWidget *parent)
    : QWidget(parent)
    , m_pTimer(new QTimer(this))
{
    connect(m_pTimer, &QTimer::timeout, this, &CStatusWidget::OnPTmr);
    // The period is read once here. OnPTmr adds the current m_nTimerInterval on each tick.
    m_pTimer->start(m_nTimerInterval);
}

CStatusWidget::~CStatusWidget()
{
    delete m_pTimer;
}

void CStatusWidget::addStatus(const QString &text)
{
    // The same message again while it is still shown starts it over: two
    // of them would stand one on the other.
    if (!m_lines.isEmpty() && m_lines.first().text == text) {
        m_lines.first().age = 0;
        return;
    }
    m_lines.prepend(StatusLine { text, 0 });
}

void CStatusWidget::updateLastStatus(const QString &text)
{
    if (!m_lines.isEmpty() && m_lines.first().age <= kReplaceMs) {
        m_lines.first().text = text;
        m_lines.first().age = 0;
        // If the new text equals the line below it, that line is dropped so the text is not shown
        // twice.
        if (m_lines.size() > 1 && m_lines.at(1).text == text)
            m_lines.remove(1);
        return;
    }
    addStatus(text);
}

void CStatusWidget::OnPTmr()
{
    for (StatusLine &line : m_lines)
        line.age += m_nTimerInterval;
    // remove_if keeps the survivors in their newest-first order.
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                 [](const StatusLine &line) { return line.age > kLifeMs; }),
                  m_lines.end());
    if (!m_lines.isEmpty())
        repaint();
}

void CStatusWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Arial"), 11);
    font.setPixelSize(13);
    painter.setFont(font);

    const int h = height();
    const int w = width();
    // With a 40 ms interval the divisor is 10, so after kStillMs a line rises 1 pixel per 10 ms.
    // Its alpha reaches 0 once it has risen 43 pixels (6 × 43 > 255), at an age of 1430 ms.
    const int fadeDivisor = qMax(1, m_nTimerInterval / 4);
    for (int j = 0; j < m_lines.size(); ++j) {
        const int age = m_lines.at(j).age;
        const int e
            = age <= kStillMs ? m_nLineHeight : m_nLineHeight + (age - kStillMs) / fadeDivisor;
        const int alpha = qMax(0, 255 - 6 * (e - m_nLineHeight));
        painter.setPen(QColor(0, 0, 0, alpha));
        // Line j sits j line heights above the newest line, so the newest line is at the bottom.
        const QRect box(3, h - e - m_nLineHeight * j, w - 4 - 3, m_nLineHeight);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         m_lines.at(j).text);
    }
}

void CStatusWidget::resizeEvent(QResizeEvent *) { }
