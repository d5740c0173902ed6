#pragma once

#include <QColor>
#include <QImage>

// The page background of a report or card page: a colour and an optional
// image with its placement. mode: 1 image placed 1:1, 2 image fitted to the
// page, 3 no image with the 1:1 placement kept, 4 no image with the "Fit
// Size" placement kept. The report pages keep one; the colour dialog edits it.
struct background
{
    QColor color;
    QImage image;
    quint8 mode = 4;
};
