#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

// Small geometry and text helpers shared by the report pages, the canvas and
// the designer.

// The eleven hit rectangles of one holder's tracker, in page units: 0 to 3
// the corners (top-left, top-right, bottom-left, bottom-right), 4 and 5 the
// middles of the left and right sides, 6 the middle of the bottom side, 7 the
// band along the top, 8 the rotate square, 9 and 10 the content grips.
struct STracker
{
    static constexpr int Count = 11;
    QRectF rects[Count];
};

// x rounded to n decimals (n may be negative: 1234.5 to -2 gives 1200).
double cround(double x, int n);

// Whole degrees (0 to 360) from the direction centre->from to the direction
// centre->to; 0 when either point is the centre.
double findAngleBetweenVectors(const QPointF *centre, const QPointF *from, const QPointF *to);

// A CSS fragment describing the font.
QString fontToStylesheet(const QFont &font);

// Pixels to points at the primary screen's physical resolution (read once).
double pxToPt(double px);
