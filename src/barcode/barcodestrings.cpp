/*
 * NUL-terminated string helpers shared by the encoders; only mid() keeps state, in a ring of
 * static buffers that advances on every call.
 */
#include "barcodestrings.h"

#include <cstring>

namespace {

constexpr int kScratchCount = 64;
constexpr int kScratchSize = 257;
constexpr int kUpperRoom = 511;

char scratch[kScratchCount][kScratchSize];
int scratchIndex = 0;

} // namespace

char *str_upr(char *text)
{
    if (!text || std::strlen(text) > size_t(kUpperRoom))
        return text;
    for (char *p = text; *p; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p = char(*p - 32);
    }
    return text;
}

int asc(const char *text)
{
    return text ? int(static_cast<unsigned char>(text[0])) : 0;
}

const char *mid(const char *text, int start, int length)
{
    // The slot advances even for an empty result, so every call uses up one of the 64 buffers.
    scratchIndex = (scratchIndex + 1) % kScratchCount;
    char *out = scratch[scratchIndex];
    out[0] = 0;
    if (!text || start < 1 || length <= 0)
        return out;
    if (length > kScratchSize - 1)
        length = kScratchSize - 1;
    const size_t size = std::strlen(text);
    // A start of size + 1 or more gives "", while start == size still yields the last byte:
    // mid("ABCDE", 5, 3) gives "E".
    if (size_t(start) > size)
        return out;
    int n = 0;
    for (const char *p = text + start - 1; n < length && *p; ++p)
        out[n++] = *p;
    out[n] = 0;
    return out;
}

char *str_rev(char *text)
{
    if (!text)
        return text;
    size_t size = std::strlen(text);
    // Swaps pairs from both ends toward the middle; an odd middle byte stays put.
    for (size_t i = 0; size > 1 && i < size / 2; ++i) {
        const char c = text[i];
        text[i] = text[size - 1 - i];
        text[size - 1 - i] = c;
    }
    return text;
}

int Find_Mod_10_Digit(const char *text)
{
    if (!text)
        return '0';
    const size_t size = std::strlen(text);
    int sum = 0;
    int weight = 3;
    for (size_t i = size; i > 0; --i) {
        const char c = text[i - 1];
        if (c >= '0' && c <= '9')
            sum += weight * (c - '0');
        weight = weight == 3 ? 1 : 3;
    }
    // For "123": 3*3 + 2*1 + 1*3 = 14, remainder 4, so the result is '6'; a sum that is a multiple
    // of 10 gives '0' rather than '0' + 10.
    return sum % 10 == 0 ? '0' : '0' + 10 - sum % 10;
}
