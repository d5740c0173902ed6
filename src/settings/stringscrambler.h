#pragma once

#include <QByteArray>
#include <QString>

// The scrambler that turns a short text (a database password) into a string
// of letters stored in a database file, and back. The plain text is stored
// twice so that a wrong key or a damaged string is detected on the way back.
//
// The letters are the RC4 bytes of the doubled text, each written as two
// letters: "a" + low nibble, then "A" + high nibble.
namespace StringScrambler {

// The fixed values the scrambled form depends on. Databases scrambled with
// other values do not open, so they only change together with the file format.
// These are secrets of the format: never log them.
struct ScramblerKey
{
    // RC4 key used when the key text is empty.
    QByteArray defaultKey;
    // Source of the filler bytes of keys shorter than 16 characters.
    QByteArray fillerPattern;
    // Stands in for an empty plain text, so that an empty password still
    // yields a checkable string.
    QString emptyText;

    // The values every database file written so far was scrambled with.
    static ScramblerKey builtIn();
};

// XORs the RC4 keystream of the key into the buffer, in place; the same call
// encrypts and decrypts. An empty key leaves the buffer as it is.
void rc4(char *buffer, unsigned int length, const char *key, unsigned int keyLength);

// The RC4 key for a key text: 16 bytes (filler bytes overwritten by the first
// 16 characters, a character above U+00FF counting as 0), or the default key
// when the key text is empty.
QByteArray keyBytes(const QString &keyText, const ScramblerKey &secrets);

// Two letters per byte, low nibble first ("a".."p" then "A".."P").
QString encodeLetters(const QByteArray &bytes);

// The inverse of encodeLetters for floor(size / 2) letter pairs; a character
// above U+00FF counts as 0, other characters give (hi * 16 + lo - 113) mod 256.
QByteArray decodeLetters(const QString &letters);

// The text as the scrambled form can carry it, and so as unscrambling gives it
// back: characters outside Latin-1 become "?" and the text ends at its first
// U+0000.
QString storableText(const QString &text);

// The scrambled form of a text. Characters outside Latin-1 become "?" and the
// text ends at its first U+0000. Any length is accepted.
QString scramble(const QString &text, const QString &keyText, const ScramblerKey &secrets);

// Unscrambles into plain. False when the text has fewer than 8 characters
// (plain is then untouched) or does not check out under the key (plain is then
// empty).
bool unscramble(const QString &scrambled, const QString &keyText, const ScramblerKey &secrets,
                QString &plain);

} // namespace StringScrambler
