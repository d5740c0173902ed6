#pragma once

#include <QRect>
#include <QSize>
#include <QVector>

// Where the image list editor puts its five button holders, its thumbnail
// list and its separator line. A wide editor (width - 40 x scale greater
// than its height) stands the buttons in a column at the left; otherwise
// they stand in a row at the top.
struct ImageManagerLayout
{
    bool column = false;
    QVector<QRect> holders; // Add, Del, Clear, Edit Image, Move to First
    QRect list;
    QRect separator;
};

// size: the editor's size; scale: the form's scale; screenFactor: the
// screen's scale factor in percent (getScaleFactor); screenWidth: the
// primary screen's width; buttonSide: a round button's side.
ImageManagerLayout imageManagerLayout(const QSize &size, double scale, int screenFactor,
                                      int screenWidth, int buttonSide);
