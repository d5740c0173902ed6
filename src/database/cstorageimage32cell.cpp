/*
 * Keeps one cache cell's picture alive with its id and age; the cell always holds a non-null
 * image, replaced only through setImg, which frees the previous one.
 */
#include "cstorageimage32cell.h"

#include "imagehelpers.h"

CStorageImage32Cell::CStorageImage32Cell(CStorageSettings *)
    : img(new QImage)
{
}

CStorageImage32Cell::~CStorageImage32Cell()
{
    delete img;
}

void CStorageImage32Cell::setImg(QImage *image)
{
    // Passing the held image again must not free it.
    if (image == img)
        return;
    delete img;
    img = image ? image : new QImage;
}

CStorageImage32Cell *CStorageImage32Cell::copy() const
{
    auto *cell = new CStorageImage32Cell;
    cell->setImg(copyImage(*img));
    cell->id = id;
    cell->age = age;
    return cell;
}
