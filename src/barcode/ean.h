#pragma once

#include <QImage>

// EAN-13, EAN-8 and UPC-A encoders. Only the ASCII digits of the text count;
// a check digit in the text is always recomputed. Result 0 with a new[] font
// string of exactly `length` bytes (no NUL, freed with delete[]); result 1 and
// nothing allocated for a null or empty text and for a digit count the
// symbology cannot take:
// - EAN13: 12 or 13 digits, 14 or 15 for a 2-digit add-on, 17 or 18 for a
//   5-digit add-on (the 13th digit, a given check digit, is dropped);
// - EAN8: 7 or 8 digits (the 8th is the given check digit);
// - UPCa: 11 or 12 digits, 13 or 14 for a 2-digit add-on, 16 or 17 for a
//   5-digit add-on (the 12th digit is dropped when present).
int EAN13(const char *text, char **fontString, long &length);
int EAN8(const char *text, char **fontString, long &length);
int UPCa(const char *text, char **fontString, long &length);

// Rewrites a UPC-E code (6 digits, or 7 with the number system first) in
// place as the 11 digits of its UPC-A code without check digit. The buffer
// must hold at least 12 bytes.
void UPCe7to11(char *code);

// Draws an EAN/UPC font string: 2-pixel modules, bars 130 pixels high (140
// for guards and the tall UPC-A digits), digits written under their symbols.
// Null when the table stays empty.
QImage barEnaCodeToQimageEAN(const char *fontString, int length);
