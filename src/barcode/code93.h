#pragma once

#include <QImage>

// Code 93 encoder: the text upper-cased, digits, letters, space (as "=") and
// "$%+-./" kept, everything else dropped, then the C and K check characters,
// framed by "(" and ")". Result 0 with a new[] font string of exactly `length`
// bytes (no NUL, freed with delete[]); 1 with nothing allocated for a null or
// empty text or more than 507 data characters.
int Code93(const char *text, char **fontString, long &length);

// Draws a Code 93 font string: 2-pixel modules, 150 pixels high, the data
// characters written under their symbols. Null when the table stays empty.
QImage barCodeToQimageCode93(const char *fontString, int length);
