#pragma once

#include <QImage>
#include <QString>

// Interleaved 2 of 5 encoder: the digits of the text (a "0" in front of an odd
// count) as module values, one byte per module, 1 for a bar and 0 for a space
// (the numbers, not characters): start 1010, 14 modules per digit pair, stop
// 1101. Result 0 with a new[] array of exactly `length` bytes (freed with
// delete[]); 1 with nothing allocated for a null or empty text or a text of
// more than 511 bytes.
int Interleaved2of5(const char *text, char **modules, long &length);

// The digits with their modulo-10 check digit (a "0" in front of an odd count)
// as byte 203, one byte per digit pair (v + 33 up to 93, v + 103 from 94) and
// byte 204, written without NUL into the caller's buffer, which must hold the
// text's length plus 4 bytes. Returns 1 for a null or empty text. The last
// argument is not used.
int Interleaved2of5Mod10(const char *text, char *fontString, long unused);

// Draws the module array: 2 pixels a module, bars 60 pixels high, the digits
// of text centred below; the image is 2 x length + 2 by 80 pixels.
QImage barCodeToQimageInterleaved2of5(const char *modules, int length, QString text);
