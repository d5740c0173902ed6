#pragma once

#include "idnameimg.h"

#include <QImage>
#include <QList>

// The argument pack of one thumbnail task run on the thread pool
// (CStorage::loadThumbIconThread).
struct LoadThumbIconArgs
{
    // Record position.
    int thumbId = 0;
    // Carried, not used.
    QList<QImage> iconz;
    // Carried, not used.
    qint64 uid = 0;
    // The record's picture references.
    QList<idNameImg> vals;
    // -1: missing thumbnails are made through CStorage::getImage (GUI thread
    // only); any other value: the picture file is read directly, which is
    // what tasks must use.
    int imageSource = 0;
};
