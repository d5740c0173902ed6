#include "barcanvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The pixels a text covers in its rectangle, rendered once per text,
// rectangle size and alignment: every symbol of a kind repeats the same few
// characters in the same boxes.
struct TextMask
{
    QVector<int> offsets; // y * width + x of every covered pixel
    QByteArray alphas; // its coverage, 1 to 255
    int width = 0;
};

QFont textFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    return font;
}

TextMask renderMask(const QSize &size, int flags, const QString &text)
{
    QImage tile(size, QImage::Format_RGB32);
    tile.fill(Qt::white);
    {
        QPainter painter(&tile);
        painter.setFont(textFont());
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, 0), size), flags, text);
    }
    TextMask mask;
    mask.width = size.width();
    for (int y = 0; y < size.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(tile.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = 255 - qRed(line[x]);
            if (alpha > 0) {
                mask.offsets << y * size.width() + x;
                mask.alphas += char(alpha);
            }
        }
    }
    return mask;
}

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A digit drawn alone at a fractional offset (in 64ths of a pixel) from the
// left of a box as high as the text's rectangle, top-aligned as the whole
// text is; its mask is as wide as the box.
const TextMask &digitMask(int height, int flags, QChar digit, int sixtyFourths)
{
    static QHash<quint64, TextMask> cache;
    const quint64 key = (quint64(quint16(height)) << 40) | (quint64(quint16(flags)) << 24)
        | (quint64(digit.unicode()) << 8) | quint64(sixtyFourths);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    constexpr int boxWidth = 48;
    QImage tile(boxWidth, height, QImage::Format_RGB32);
    tile.fill(Qt::white);
    {
        QPainter painter(&tile);
        painter.setFont(textFont());
        painter.setPen(Qt::black);
        painter.drawText(QRectF(sixtyFourths / 64.0, 0, boxWidth, height),
                         (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft, QString(digit));
    }
    TextMask mask;
    mask.width = boxWidth;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(tile.constScanLine(y));
        for (int x = 0; x < boxWidth; ++x) {
            const int alpha = 255 - qRed(line[x]);
            if (alpha > 0) {
                mask.offsets << y * boxWidth + x;
                mask.alphas += char(alpha);
            }
        }
    }
    return *cache.insert(key, mask);
}

// A centred run of digits, put together from the masks of its digits: the
// digits of the font all have one advance and no kerning, so each lands
// where the whole text drawn at once puts it (to a shade of its edge
// pixels). Long runs of digits that never repeat (the text under an
// Interleaved 2 of 5 symbol) then cost no drawing at all.
TextMask composeDigits(const QSize &size, int flags, const QString &text)
{
    static const qint64 advance
        = qRound64(QFontMetricsF(textFont()).horizontalAdvance(QLatin1Char('0')) * 64);
    const qint64 start = (qint64(size.width()) * 64 - advance * text.size()) / 2;
    TextMask mask;
    mask.width = size.width();
    for (int i = 0; i < text.size(); ++i) {
        const qint64 x = start + advance * i;
        const qint64 whole = x >= 0 ? x / 64 : -((-x + 63) / 64);
        const TextMask &digit = digitMask(size.height(), flags, text.at(i), int(x - whole * 64));
        for (int k = 0; k < digit.offsets.size(); ++k) {
            const int y = digit.offsets.at(k) / digit.width;
            const int column = int(whole) + digit.offsets.at(k) % digit.width;
            if (column < 0 || column >= size.width())
                continue;
            mask.offsets << y * size.width() + column;
            mask.alphas += digit.alphas.at(k);
        }
    }
    return mask;
}

const TextMask &textMask(const QSize &size, int flags, const QString &text)
{
    // GUI thread only, like the whole generator.
    static QHash<quint64, QHash<QString, TextMask>> cache;
    const quint64 box = (quint64(quint16(size.width())) << 32)
        | (quint64(quint16(size.height())) << 16) | quint16(flags);
    QHash<QString, TextMask> &texts = cache[box];
    auto found = texts.constFind(text);
    if (found != texts.constEnd())
        return *found;
    // Single characters repeat; whole texts (the digits under an Interleaved
    // 2 of 5 symbol) mostly do not, so the cache is kept small.
    if (texts.size() >= 256)
        texts.clear();
    const bool centredDigits = text.size() > 1
        && (flags & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter && allDigits(text);
    return *texts.insert(
        text, centredDigits ? composeDigits(size, flags, text) : renderMask(size, flags, text));
}

inline int blend(int over, int under, int alpha)
{
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

} // namespace

BarCanvas::BarCanvas(int width, int height, const QColor &bar)
    : m_image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32)
    , m_bar(bar.rgba())
    , m_white(QColor(Qt::white).rgba())
    , m_shortest(m_image.height() - 1)
{
    m_firstRow = reinterpret_cast<QRgb *>(m_image.bits());
    std::fill(m_firstRow, m_firstRow + m_image.width(), m_white);
}

int BarCanvas::drawModules(int x, const char *modules, int count, int barHeight)
{
    const int start = std::min(x, m_image.width());
    for (int i = 0; i < count; ++i, x += 2) {
        const QRgb colour = modules[i] == 1 ? m_bar : m_white;
        for (int c = x; c < x + 2 && c < m_image.width(); ++c)
            m_firstRow[c] = colour;
    }
    const int end = std::min(x, m_image.width());
    if (end > start) {
        m_shortest = std::min(m_shortest, barHeight);
        m_spans << Span { start, end, barHeight };
    }
    return x;
}

void BarCanvas::drawText(const QRect &rect, int flags, const QString &text)
{
    if (!rect.isEmpty())
        m_texts << Text { rect, flags, text };
}

// Rows down to the shortest bar copy the first row; below it, the columns of
// the bars that reach the row copy it and everything else is white.
void BarCanvas::finishBars()
{
    const int width = m_image.width();
    const size_t rowBytes = size_t(width) * sizeof(QRgb);
    uchar *bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    for (int row = 1; row < m_image.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(bits + row * stride);
        if (row <= m_shortest) {
            std::memcpy(line, m_firstRow, rowBytes);
            continue;
        }
        std::fill(line, line + width, m_white);
        for (const Span &span : qAsConst(m_spans)) {
            if (row <= span.lastRow)
                std::memcpy(line + span.from, m_firstRow + span.from,
                            size_t(span.to - span.from) * sizeof(QRgb));
        }
    }
}

void BarCanvas::blendText(const Text &text)
{
    const TextMask &mask = textMask(text.rect.size(), text.flags, text.text);
    const int r = qRed(m_bar);
    const int g = qGreen(m_bar);
    const int b = qBlue(m_bar);
    uchar *bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    const auto *alphas = reinterpret_cast<const uchar *>(mask.alphas.constData());
    for (int i = 0; i < mask.offsets.size(); ++i) {
        const int row = text.rect.top() + mask.offsets.at(i) / mask.width;
        const int column = text.rect.left() + mask.offsets.at(i) % mask.width;
        if (row < 0 || row >= m_image.height() || column < 0 || column >= m_image.width())
            continue;
        auto *pixel = reinterpret_cast<QRgb *>(bits + row * stride) + column;
        const int alpha = alphas[i];
        *pixel = qRgb(blend(r, qRed(*pixel), alpha), blend(g, qGreen(*pixel), alpha),
                      blend(b, qBlue(*pixel), alpha));
    }
}

QImage BarCanvas::take()
{
    finishBars();
    for (const Text &text : qAsConst(m_texts))
        blendText(text);
    m_texts.clear();
    return m_image;
}
