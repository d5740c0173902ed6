#pragma once

#include <QString>

// Text forms of image ids and picture times shared by the picture and
// thumbnail file names of the image store.
namespace ImageIdText {

// The id as lower-case hexadecimal digits, zero-padded to the given width
// (negative ids are written as their unsigned 32-bit value).
QString hex(int id, int digits);

// Reads text made only of hexadecimal digits whose value fits a signed 32-bit
// int. False (id untouched) for anything else, including signs, blanks and
// empty text.
bool parseHex(const QString &text, int &id);

// The text that stands for a picture file's state in its thumbnail's name:
// the modification time in milliseconds since 1970 UTC and the file's size
// ("1577934245123-48213"), so that a picture replaced within the same second
// still gets a new name. MissingStamp when the file does not exist.
QString pictureStamp(const QString &path);
// The same from values already known (a directory listing's stat).
QString pictureStamp(qint64 modifiedMs, qint64 size);
// The stamp of a picture file that does not exist.
QString missingStamp();

} // namespace ImageIdText
