#pragma once

#include <QImage>

// Code 39 encoder: the text upper-cased between the start and stop "*", a
// blank written "="; a "*" in the text is left out, and other bytes outside
// the set stay in the font string and are not drawn. Result 0 with a new[]
// font string of exactly `length` bytes (no NUL, freed with delete[]); 1 with
// nothing allocated for a null or empty text or a framed string of more than
// 511 bytes.
int Code39(const char *text, char **fontString, long &length);

// Code 39 with its modulo-43 check character: characters outside the set are
// dropped. Writes the font string without NUL into the caller's buffer, which
// must hold the text's length plus 4 bytes; returns 1 for a null or empty
// text. The last argument is not used.
int Code39Mod43(const char *text, char *fontString, long unused);

// Draws a Code 39 font string (narrow elements 1 module, wide 2; 2 pixels a
// module), 150 pixels high, each character written under its symbol. Null
// when the table stays empty.
QImage barCodeToQimageCode39(const char *fontString, int length);
