#pragma once

#include <QByteArray>

#include <cstring>

// Hands a finished font string to the caller as the encoders promise: a new[]
// array of exactly its bytes, no terminating NUL. Returns 0.
inline int handOutFontString(const QByteArray &bytes, char **out, long &length)
{
    char *array = new char[size_t(bytes.size())];
    if (!bytes.isEmpty())
        std::memcpy(array, bytes.constData(), size_t(bytes.size()));
    *out = array;
    length = bytes.size();
    return 0;
}

// True when the encoder's inputs cannot give a font string: a null text or
// output pointer, or an empty text.
inline bool missingText(const char *text, char **out)
{
    return !text || !out || !*text;
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
