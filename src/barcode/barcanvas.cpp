#include "barcanvas.h"

#include <QFont>

#include <algorithm>
#include <cstring>

BarCanvas::BarCanvas(int width, int height, const QColor &bar)
    : m_image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32)
    , m_bar(bar.rgba())
    , m_white(QColor(Qt::white).rgba())
    , m_barColor(bar)
{
    m_image.fill(Qt::white);
}

BarCanvas::~BarCanvas() = default;

int BarCanvas::drawModules(int x, const char *modules, int count, int barHeight)
{
    const int rows = std::min(barHeight + 1, m_image.height());
    const int start = x;
    auto *first = reinterpret_cast<QRgb *>(m_image.scanLine(0));
    for (int i = 0; i < count; ++i, x += 2) {
        const QRgb colour = modules[i] == 1 ? m_bar : m_white;
        for (int c = x; c < x + 2 && c < m_image.width(); ++c)
            first[c] = colour;
    }
    const int end = std::min(x, m_image.width());
    if (end > start) {
        const size_t bytes = size_t(end - start) * sizeof(QRgb);
        for (int row = 1; row < rows; ++row)
            std::memcpy(reinterpret_cast<QRgb *>(m_image.scanLine(row)) + start, first + start,
                        bytes);
    }
    return x;
}

void BarCanvas::drawBar(int x, int top, int bottom)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, m_image.height() - 1);
    for (int row = top; row <= bottom; ++row) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(row));
        for (int c = x; c < x + 2 && c < m_image.width(); ++c)
            line[c] = m_bar;
    }
}

void BarCanvas::drawText(const QRect &rect, int flags, const QString &text)
{
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_image);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(18);
        m_painter->setFont(font);
        m_painter->setPen(m_barColor);
    }
    m_painter->drawText(rect, flags, text);
}

QImage BarCanvas::take()
{
    m_painter.reset();
    return m_image;
}
