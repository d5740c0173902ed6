#pragma once

#include <QColor>
#include <QImage>

class CAppStyle;

// The drawing style of report pages: the colour of trackers and boundaries
// and the eight pictures of the canvas, copied from the application style.
struct CStyle
{
    enum Picture {
        ScaleIcon = 0, // tracker icon at the bottom-right corner
        RotateIcon = 1, // right of the bottom-right corner
        MoveIcon = 2, // on the top edge
        ContentGripRight = 3, // content grip at three quarters of the width
        ContentGripLeft = 4, // content grip at one quarter of the width
        DataFieldIcon = 5, // placeholder icon of data items on the canvas
        LabelIcon = 6, // placeholder icon of labels on the canvas
        RecordImage = 7, // placeholder picture of record images on the canvas
        PictureCount = 8
    };

    QColor color = QColor(180, 180, 180, 255);
    QImage images[PictureCount];

    // Copies the eight pictures of the application style; a null style
    // leaves them null.
    void copyFrom(const CAppStyle *appStyle);
};
