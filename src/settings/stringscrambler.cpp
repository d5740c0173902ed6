/*
 * Turns short texts into letter strings and back. The text is doubled with a random letter after
 * each copy, converted to Latin-1, XORed with an RC4 keystream built from keyBytes, and written as
 * two letters per byte. unscramble undoes the letters and the RC4 step, then accepts the result
 * only when the two copies match. Both directions must use the same ScramblerKey and key text.
 */
#include "stringscrambler.h"
#include "settingslog.h"

#include <QDebug>
#include <QRandomGenerator>

#include <utility>

namespace StringScrambler {

namespace {

// Keys built from a non-empty key text are always this many bytes, whatever the text's length.
const int kKeySize = 16;

// The random letters c1 and c2 are ignored when unscrambling; they only make
// two scramblings of one text differ.
QChar randomLetter(char first)
{
    // bounded(22) gives 0..21, so the letter is one of the 22 starting at first, for example "a"
    // to "v".
    return QChar(first + int(QRandomGenerator::global()->bounded(22)));
}

} // namespace

ScramblerKey ScramblerKey::builtIn()
{
    ScramblerKey key;
    key.defaultKey = QByteArrayLiteral("7QWpzr#5#6#7#8+HourOfFlick");
    key.fillerPattern = QByteArrayLiteral("\x5e\x21\xc7\x3a\x90\x6d\xe2\x14"
                                          "\xb8\x4f\x07\xd3\x29\xa6\x71\xfc");
    key.emptyText = QStringLiteral("kqwtHPLzn4ee72f8");
    return key;
}

void rc4(char *buffer, unsigned int length, const char *key, unsigned int keyLength)
{
    if (!key || keyLength == 0) {
        qCWarning(lcSettings) << "ERR 10201 keyLength > 0";
        return;
    }
    if (!buffer)
        return;
    // Key scheduling: the permutation s starts as the identity and is shuffled by the key bytes,
    // cycling through the key with i % keyLength.
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    unsigned char j = 0;
    for (unsigned int i = 0; i < 256; ++i) {
        j = static_cast<unsigned char>(j + s[i] + static_cast<unsigned char>(key[i % keyLength]));
        std::swap(s[i], s[j]);
    }
    // Output stage: each keystream byte is XORed into the buffer, so a second pass with the same
    // key restores it.
    unsigned char i = 0;
    j = 0;
    for (unsigned int n = 0; n < length; ++n) {
        i = static_cast<unsigned char>(i + 1);
        j = static_cast<unsigned char>(j + s[i]);
        std::swap(s[i], s[j]);
        buffer[n] = static_cast<char>(buffer[n] ^ s[static_cast<unsigned char>(s[i] + s[j])]);
    }
}

QByteArray keyBytes(const QString &keyText, const ScramblerKey &secrets)
{
    if (keyText.isEmpty())
        return secrets.defaultKey;
    const int keyLength = keyText.size();
    const QByteArray &pattern = secrets.fillerPattern;
    QByteArray bytes(kKeySize, '\0');
    // Example: a key text of 3 characters fills bytes 0 to 2 from its characters. Bytes 3 to 15
    // take pattern byte (k + 3) % size XORed with 3 * 0x1F. With an empty pattern those bytes stay
    // 0.
    for (int k = 0; k < kKeySize; ++k) {
        if (k < keyLength) {
            const ushort code = keyText.at(k).unicode();
            // Characters past the 16th are ignored, and a character above U+00FF contributes 0.
            bytes[k] = static_cast<char>(code <= 0xFF ? code : 0);
        } else if (!pattern.isEmpty()) {
            // Depends on the key length and the position only, so that both
            // directions form the same key.
            bytes[k] = static_cast<char>(pattern.at((k + keyLength) % pattern.size())
                                         ^ static_cast<char>(keyLength * 0x1F));
        }
    }
    return bytes;
}

QString encodeLetters(const QByteArray &bytes)
{
    QString letters;
    letters.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Example: byte 0x3C becomes "m" ("a" + 12), then "D" ("A" + 3).
        letters.append(QChar('a' + (b & 0x0F)));
        letters.append(QChar('A' + (b >> 4)));
    }
    return letters;
}

QByteArray decodeLetters(const QString &letters)
{
    // An odd letter at the end is ignored.
    const int pairs = letters.size() / 2;
    QByteArray bytes(pairs, '\0');
    for (int n = 0; n < pairs; ++n) {
        const ushort lo = letters.at(2 * n).unicode();
        const ushort hi = letters.at(2 * n + 1).unicode();
        const unsigned int l = lo <= 0xFF ? lo : 0;
        const unsigned int h = hi <= 0xFF ? hi : 0;
        // Example: "m" (109) and "D" (68) give 68 * 16 + 109 - 113 = 1084, and 1084 & 0xFF = 60 =
        // 0x3C, the byte encodeLetters wrote.
        bytes[n] = static_cast<char>((h * 16 + l - 113) & 0xFF);
    }
    return bytes;
}

QString storableText(const QString &text)
{
    // Does the same Latin-1 conversion and NUL truncation that scramble applies before encrypting.
    QByteArray bytes = text.toLatin1();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(bytes);
}

QString scramble(const QString &text, const QString &keyText, const ScramblerKey &secrets)
{
    // An empty text is replaced by emptyText, which unscramble turns back into an empty result.
    const QString plain = text.isEmpty() ? secrets.emptyText : text;
    const QChar c1 = randomLetter('a');
    const QChar c2 = randomLetter('A');
    // Layout: plain, c1, plain, c2. A text of L characters gives 2L + 2 bytes and 4L + 4 letters.
    QByteArray bytes = QString(plain + c1 + plain + c2).toLatin1();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QByteArray key = keyBytes(keyText, secrets);
    rc4(bytes.data(), static_cast<unsigned int>(bytes.size()), key.constData(),
        static_cast<unsigned int>(key.size()));
    return encodeLetters(bytes);
}

bool unscramble(const QString &scrambled, const QString &keyText, const ScramblerKey &secrets,
                QString &plain)
{
    const int letters = scrambled.size();
    // Eight letters is the shortest string a one-character text produces; anything shorter is
    // refused before plain is touched.
    if (letters < 8)
        return false;
    QByteArray bytes = decodeLetters(scrambled);
    const QByteArray key = keyBytes(keyText, secrets);
    rc4(bytes.data(), static_cast<unsigned int>(bytes.size()), key.constData(),
        static_cast<unsigned int>(key.size()));
    plain.clear();
    // Example: "abc" scrambles to 16 letters, so m is 4. Bytes 0..2 are compared with bytes 4..6
    // and become the result; the random letters at 3 and 7 are never read.
    const int m = letters / 4;
    // bytes holds floor(letters / 2) >= 2m bytes, so both halves lie inside.
    for (int n = 0; n <= m - 2; ++n) {
        if (bytes.at(n) != bytes.at(m + n))
            return false;
    }
    const QString result = QString::fromLatin1(bytes.constData(), m - 1);
    // A result equal to emptyText stands for an empty text, so plain stays cleared.
    if (result != secrets.emptyText)
        plain = result;
    return true;
}

} // namespace StringScrambler
