#pragma once

#include <QImage>

// MSI (mod-10 check) and Postnet encoders: the ASCII digits of the text, their
// check digit, framed by "(" and ")". Result 0 with a new[] font string of
// exactly `length` bytes (no NUL, freed with delete[]); 1 with nothing
// allocated for a null or empty text or more than 508 digits.
int MSI(const char *text, char **fontString, long &length);
int Postnet(const char *text, char **fontString, long &length);

// The MSI check digit (Luhn form) of a string of digits, as one decimal
// character in a shared buffer that the next call overwrites.
const char *Calc_MSI_Check_Digit(const char *digits);

// Draws an MSI font string: 2-pixel modules, 150 pixels high, digits written
// under their symbols. Null when the table stays empty.
QImage barEnaCodeToQimageUNA(const char *fontString, int length);

// Draws a Postnet font string: a 6-pixel slot per bar, full bars 20 pixels and
// half bars 10 pixels high, no text. Null when the table stays empty.
QImage barEnaCodeToQimagePostNet(const char *fontString, int length);
