#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

// The entry form's 8-pixel grid: a field definition stores the position and
// the size of each of its form items in one 16-bit value each, the low byte
// holding x (or the width) and the high byte y (or the height), in cells of
// 8 pixels. The template editor, its page canvas and the entry form all
// pack and unpack through these.
namespace FormGrid {

constexpr int cell = 8;
// Cells per axis: one byte, so 256 cells cover a 2048-pixel page.
constexpr int cellsPerAxis = 256;

// ((b / 8) << 8) | (a / 8); each axis is kept within one byte, so an
// out-of-range pixel value never spills into the other axis.
inline qint32 pack(int a, int b)
{
    const int ca = qBound(0, a / cell, cellsPerAxis - 1);
    const int cb = qBound(0, b / cell, cellsPerAxis - 1);
    return (cb << 8) | ca;
}
inline qint32 packPoint(const QPoint &p)
{
    return pack(p.x(), p.y());
}
inline qint32 packSize(const QSize &s)
{
    return pack(s.width(), s.height());
}
inline QPoint unpackPoint(qint32 v)
{
    return QPoint((v & 0xff) * cell, ((v >> 8) & 0xff) * cell);
}
inline QSize unpackSize(qint32 v)
{
    return QSize((v & 0xff) * cell, ((v >> 8) & 0xff) * cell);
}
inline QRect unpackRect(qint32 position, qint32 size)
{
    return QRect(unpackPoint(position), unpackSize(size));
}

} // namespace FormGrid
