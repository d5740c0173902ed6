#pragma once

#include <QImage>

class CStorageSettings;

// One cell of the image store's full-image cache: a picture it owns, the
// image id it holds (-1 when free) and an age used to choose the cell that
// is refilled next (free cells have the greatest age, 16384).
class CStorageImage32Cell
{
public:
    static constexpr int MaxAge = 16384;

    explicit CStorageImage32Cell(CStorageSettings *settings = nullptr);
    ~CStorageImage32Cell();
    CStorageImage32Cell(const CStorageImage32Cell &) = delete;
    CStorageImage32Cell &operator=(const CStorageImage32Cell &) = delete;

    // Takes ownership of the image and frees the one held before.
    void setImg(QImage *image);
    QImage *getImg() const { return img; }

    int getId() const { return id; }
    void setId(int imageId) { id = imageId; }
    int getAge() const { return age; }
    void setAge(int newAge) { age = newAge; }

    // A new cell, owned by the caller, with the same id and age and its own
    // copy of the picture.
    CStorageImage32Cell *copy() const;

private:
    QImage *img;
    int id = -1;
    int age = MaxAge;
};
