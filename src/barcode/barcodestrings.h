#pragma once

// Byte-string helpers shared by the barcode encoders. They work on
// NUL-terminated 8-bit strings and, like the rest of the generator, are meant
// for the GUI thread only: mid() hands out shared scratch buffers.

// Upper-cases "a" to "z" in place and returns the argument; every other byte is
// left alone. A string longer than 511 bytes is left unchanged.
char *str_upr(char *text);

// The first byte of the string as 0 to 255; 0 for an empty string or null.
int asc(const char *text);

// At most length bytes from the 1-based start position, NUL-terminated, in one
// of 64 scratch buffers that are reused in turn: a result stays valid until 64
// further results have been made. A start beyond the end gives "". The length
// is capped at 256.
const char *mid(const char *text, int start, int length);

// Reverses the string in place and returns it; null stays null.
char *str_rev(char *text);

// The modulo-10 check digit ("0" to "9") of a string: from the last character
// to the first the digits are weighted 3, 1, 3, ...; other characters count 0.
int Find_Mod_10_Digit(const char *text);
