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

// A picture file's modification time in whole seconds since 1970 UTC as
// unsigned decimal text; "4294967295" when the file does not exist or the
// time does not fit 32 unsigned bits.
QString modificationTime(const QString &path);

} // namespace ImageIdText
