#pragma once

#include <QImage>

// Codabar encoder: the digits and "$+-./:" of the text between the start "A"
// and the stop "B"; every other byte is dropped. Result 0 with a new[] font
// string of exactly `length` bytes (no NUL, freed with delete[]); 1 with
// nothing allocated for a null or empty text or more than 509 kept
// characters.
int Codabar(const char *text, char **fontString, long &length);

// Draws a Codabar font string (narrow bars 1 module, wide bars 3, narrow
// spaces 2, wide spaces 4; 2 pixels a module), 150 pixels high, each
// character written under its symbol. Null when the table stays empty.
QImage barCodeToQimageCodabar(const char *fontString, int length);
