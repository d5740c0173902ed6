#pragma once

#include <QImage>

// Code 128 encoders. Each takes a NUL-terminated 8-bit text and, on success
// (result 0), hands out a new[] font string of exactly `length` bytes without
// a NUL that the caller frees with delete[]. Result 1, with both outputs
// untouched and nothing allocated, for a null or empty text and for a text the
// encoder cannot carry (too long, or bytes outside its code set).

// Font characters of the symbol values the encoders write themselves: 194 for
// 0, v + 32 for 1 to 94, v + 100 for 95 to 106.
enum Code128FontChar : unsigned char {
    code128Zero = 194,
    code128SwitchC = 199,
    code128SwitchB = 200,
    code128SwitchA = 201,
    code128Fnc1 = 202,
    code128StartA = 203,
    code128StartB = 204,
    code128StartC = 205,
    code128Stop = 206,
};

// Code set A: bytes 32 to 95 only, at most 508 of them.
int Code128a(const char *text, char **fontString, long &length);
// Code set B: bytes 32 to 127 only, at most 508 of them.
int Code128b(const char *text, char **fontString, long &length);
// Code set C: the digits of the text in pairs, a "0" in front of an odd count.
int Code128c(const char *text, char **fontString, long &length);
// Automatic code sets with FNC1; tilde sequences resolved when tilde != 0.
int Code128(const char *text, int tilde, char **fontString, long &length);
// GS1-128: FNC1 in front (unless the text starts with one), tildes resolved.
int UCC128(const char *text, char **fontString, long &length);
// The readable form of a GS1-128 text, application identifiers in
// parentheses; handed out like a font string.
int Code128HumanReadable(const char *text, int tilde, char **readable, long &length);

// Draws a Code 128 font string: 2-pixel modules, 150 pixels high, the data
// characters written under their symbols. Null when the table stays empty.
QImage barCodeToQimageCode128(const char *fontString, int length);
