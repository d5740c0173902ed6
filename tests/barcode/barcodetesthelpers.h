#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

// Calls an encoder of the generator and returns its font string; a null
// QByteArray when it gives result 1 (and then checks that it left both
// outputs alone).
using BarcodeEncoder = std::function<int(const char *, char **, long &)>;

inline QByteArray encodeWith(const BarcodeEncoder &encoder, const char *text,
                             bool *untouched = nullptr)
{
    char *const sentinel = reinterpret_cast<char *>(0x1);
    char *out = sentinel;
    long length = -7;
    const int result = encoder(text, &out, length);
    if (result != 0) {
        if (untouched)
            *untouched = out == sentinel && length == -7;
        return QByteArray();
    }
    QByteArray bytes(out, int(length));
    delete[] out;
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

// Bytes from a list of codes, for font strings that hold bytes above 127.
inline QByteArray bytesOf(std::initializer_list<int> codes)
{
    QByteArray bytes;
    for (int c : codes)
        bytes += char(c);
    return bytes;
}
