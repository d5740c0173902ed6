/*
 * Pins down the scrambling of stored passwords. It covers CAppSettings::prepareStr, a stream
 * cipher applied in place, StringScrambler's coding of bytes as letter pairs, and eString and
 * dString, which turn text into a letter string and back under a key. Both rewrite their argument
 * in place. dString returns false and empties the text when the key does not fit, but leaves a
 * text shorter than the shortest form unchanged. One CAppSettings, made on first use, serves every
 * slot, and the stored forms near the end must keep opening.
 */
#include "cappsettings.h"
#include "stringscrambler.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class tst_StringScrambler : public QObject
{
    Q_OBJECT

private slots:
    void rc4MatchesPublishedVectors_data();
    void rc4MatchesPublishedVectors();
    void rc4SameCallDecrypts();
    void letterCoding_data();
    void letterCoding();
    void roundTrip_data();
    void roundTrip();
    void scrambledFormIsLettersOfFixedLength_data();
    void scrambledFormIsLettersOfFixedLength();
    void sameTextScramblesDifferently();
    void wrongKeyGivesFalseAndEmptyText_data();
    void wrongKeyGivesFalseAndEmptyText();
    void shortTextIsRefusedUnchanged_data();
    void shortTextIsRefusedUnchanged();
    void textIsCutAtZeroCharacter();
    void storedStringsKeepOpening_data();
    void storedStringsKeepOpening();
    void oversizedInputStaysInsideBuffers();

private:
    CAppSettings *settings();
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

// Creates the settings object lazily and parents it to the test object, so Qt deletes it with the
// test; every later call reuses it.
CAppSettings *tst_StringScrambler::settings()
{
    if (!m_settings)
        m_settings = new CAppSettings(this);
    return m_settings;
}

void tst_StringScrambler::rc4MatchesPublishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("keystream");

    // Key streams from RFC 6229.
    const QByteArray key40 = QByteArray::fromHex("0102030405");
    const QByteArray key40b = QByteArray::fromHex("833222772a");
    const QByteArray key128 = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    QTest::newRow("40-bit, offset 0")
        << key40 << 0 << QByteArray::fromHex("b2396305f03dc027ccc3524a0a1118a8");
    QTest::newRow("40-bit, offset 16")
        << key40 << 16 << QByteArray::fromHex("6982944f18fc82d589c403a47a0d0919");
    QTest::newRow("40-bit, offset 240")
        << key40 << 240 << QByteArray::fromHex("28cb1132c96ce286421dcaadb8b69eae");
    // Offset 4096 checks that the generator stays correct far into the stream, not only in its
    // first bytes.
    QTest::newRow("40-bit, offset 4096")
        << key40 << 4096 << QByteArray::fromHex("ff25b58995996707e51fbdf08b34d875");
    QTest::newRow("40-bit 833222772a, offset 0")
        << key40b << 0 << QByteArray::fromHex("80ad97bdc973df8a2e879e92a497efda");
    QTest::newRow("128-bit, offset 0")
        << key128 << 0 << QByteArray::fromHex("9ac7cc9a609d1ef7b2932899cde41b97");
    QTest::newRow("128-bit, offset 4096")
        << key128 << 4096 << QByteArray::fromHex("a36a4c301ae8ac13610ccbc12256cacc");
}

void tst_StringScrambler::rc4MatchesPublishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(int, offset);
    QFETCH(QByteArray, keystream);

    // A zero buffer XORed with the key stream is the key stream itself, so the bytes from offset
    // onwards can be compared with the expected stream at that position.
    QByteArray buffer(offset + keystream.size(), '\0');
    CAppSettings::prepareStr(buffer.data(), uint(buffer.size()), key.data(), uint(key.size()));
    QCOMPARE(buffer.mid(offset).toHex(), keystream.toHex());
}

void tst_StringScrambler::rc4SameCallDecrypts()
{
    QByteArray key("Key");
    const QByteArray plain("Plaintext");
    QByteArray buffer = plain;
    CAppSettings::prepareStr(buffer.data(), uint(buffer.size()), key.data(), uint(key.size()));
    QCOMPARE(buffer.toHex(), QByteArray("bbf316e8d940af0ad3"));
    // A second call with the same key restores the text, so one function both scrambles and
    // unscrambles.
    CAppSettings::prepareStr(buffer.data(), uint(buffer.size()), key.data(), uint(key.size()));
    QCOMPARE(buffer, plain);
}

void tst_StringScrambler::letterCoding_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QByteArray>("bytes");

    // Each byte becomes two letters, the low nibble first as 'a' + n and then the high nibble as
    // 'A' + n: 0x3C has low nibble 12, giving 'm', and high nibble 3, giving 'D'.
    QTest::newRow("0x3C") << QStringLiteral("mD") << QByteArray("\x3c", 1);
    QTest::newRow("zero") << QStringLiteral("aA") << QByteArray("\x00", 1);
    QTest::newRow("0xFF") << QStringLiteral("pP") << QByteArray("\xff", 1);
    // Several bytes keep their order: 0x01 gives bA and 0x10 gives aB.
    QTest::newRow("low nibble first") << QStringLiteral("bAaB") << QByteArray("\x01\x10", 2);
}

void tst_StringScrambler::letterCoding()
{
    QFETCH(QString, letters);
    QFETCH(QByteArray, bytes);
    QCOMPARE(StringScrambler::encodeLetters(bytes), letters);
    // decodeLetters must invert encodeLetters exactly on every row.
    QCOMPARE(StringScrambler::decodeLetters(letters), bytes);
}

void tst_StringScrambler::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString longText = QString(QStringLiteral("0123456789abcdef")).repeated(320);
    // Even an empty text is scrambled and must decode back to empty.
    QTest::newRow("empty text, empty key") << QString() << QString() << QString();
    QTest::newRow("empty text, key") << QString("") << QStringLiteral("pw") << QString();
    QTest::newRow("password as its own key")
        << QStringLiteral("secret") << QStringLiteral("secret") << QStringLiteral("secret");
    QTest::newRow("one character")
        << QStringLiteral("x") << QStringLiteral("x") << QStringLiteral("x");
    QTest::newRow("Latin-1 letters")
        << QStringLiteral("Grüße ÿ") << QStringLiteral("Grüße ÿ") << QStringLiteral("Grüße ÿ");
    // Characters outside Latin-1 cannot be stored; they come back as "?".
    QTest::newRow("above U+00FF") << QStringLiteral("a\u03a8b\u20ac") << QStringLiteral("k")
                                  << QStringLiteral("a?b?");
    QTest::newRow("key above U+00FF")
        << QStringLiteral("text") << QStringLiteral("\u4e2d\u6587") << QStringLiteral("text");
    QTest::newRow("long text") << longText << QStringLiteral("key") << longText;
    // Long keys work; wrongKeyGivesFalseAndEmptyText shows that only their first 16 characters
    // count.
    QTest::newRow("key longer than 16")
        << QStringLiteral("text") << QStringLiteral("abcdefghijklmnopqrstuvwxyz")
        << QStringLiteral("text");
    // The filler text itself cannot be told from an empty text.
    QTest::newRow("filler text") << QStringLiteral("kqwtHPLzn4ee72f8") << QStringLiteral("k")
                                 << QString();
}

void tst_StringScrambler::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QString scrambled = text;
    QVERIFY(settings()->eString(scrambled, key));
    // Every row, the empty ones included, must produce a form unlike its input.
    QVERIFY(scrambled != text);
    QString plain = scrambled;
    QVERIFY(settings()->dString(plain, key));
    QCOMPARE(plain, expected);
}

void tst_StringScrambler::scrambledFormIsLettersOfFixedLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");

    // Lengths follow 4n + 4 letters for n characters, which is 2n + 2 bytes at two letters each: 1
    // character gives 8, 10 give 44 and 3000 give 12004. An empty text is scrambled as the
    // 16-character filler, hence 68.
    QTest::newRow("empty gives the filler, 68 letters") << QString() << 68;
    QTest::newRow("1 character") << QStringLiteral("a") << 8;
    QTest::newRow("10 characters") << QStringLiteral("0123456789") << 44;
    // Each character counts once whatever its code, so two characters above U+00FF give 12
    // letters, like any two characters.
    QTest::newRow("above U+00FF counts once") << QStringLiteral("\u20ac\u20ac") << 12;
    QTest::newRow("3000 characters") << QString(3000, QLatin1Char('z')) << 12004;
}

void tst_StringScrambler::scrambledFormIsLettersOfFixedLength()
{
    QFETCH(QString, text);
    QFETCH(int, length);

    QString scrambled = text;
    settings()->eString(scrambled, QStringLiteral("key"));
    QCOMPARE(scrambled.size(), length);
    // The whole string must consist of pairs of a lowercase a to p followed by an uppercase A to
    // P, the letter coding tested above.
    static const QRegularExpression pairs(QStringLiteral("\\A([a-p][A-P])*\\z"));
    QVERIFY2(pairs.match(scrambled).hasMatch(), qPrintable(scrambled.left(80)));
}

void tst_StringScrambler::sameTextScramblesDifferently()
{
    QSet<QString> forms;
    // Twenty runs must give at least two different forms, each still opening with the key, so the
    // scrambled form varies from call to call.
    for (int n = 0; n < 20; ++n) {
        QString scrambled = QStringLiteral("password");
        settings()->eString(scrambled, QStringLiteral("password"));
        forms.insert(scrambled);
        QString plain = scrambled;
        QVERIFY(settings()->dString(plain, QStringLiteral("password")));
        QCOMPARE(plain, QStringLiteral("password"));
    }
    QVERIFY(forms.size() > 1);
}

void tst_StringScrambler::wrongKeyGivesFalseAndEmptyText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("otherKey");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("different key") << QStringLiteral("secret") << QStringLiteral("secreT") << false;
    QTest::newRow("empty key against a key") << QString() << QStringLiteral("x") << false;
    QTest::newRow("key against empty key") << QStringLiteral("x") << QString() << false;
    QTest::newRow("prefix of the key")
        << QStringLiteral("secret") << QStringLiteral("secre") << false;
    // Only the first 16 key characters take part, so keys that agree up to that point open each
    // other's forms.
    QTest::newRow("same first 16 characters")
        << QStringLiteral("0123456789abcdefXYZ") << QStringLiteral("0123456789abcdef") << true;
    // A key character above U+00FF counts as a zero character, so 'a', U+0100, 'b' and 'a',
    // U+0000, 'b' act as one key.
    QTest::newRow("character above U+00FF acts as 0")
        << QStringLiteral("a\u0100b") << (QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
        << true;
}

void tst_StringScrambler::wrongKeyGivesFalseAndEmptyText()
{
    QFETCH(QString, key);
    QFETCH(QString, otherKey);
    QFETCH(bool, accepted);

    QString text = QStringLiteral("the password");
    settings()->eString(text, key);
    QCOMPARE(settings()->dString(text, otherKey), accepted);
    // A refused key leaves an empty text, never a partly decoded one.
    QCOMPARE(text, accepted ? QStringLiteral("the password") : QString());
}

void tst_StringScrambler::shortTextIsRefusedUnchanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    // Seven letters, fewer than the eight of the shortest form, are refused and, unlike a wrong
    // key, left as they were.
    QTest::newRow("seven letters") << QStringLiteral("aAbBcCd");
}

void tst_StringScrambler::shortTextIsRefusedUnchanged()
{
    QFETCH(QString, text);
    QString copy = text;
    QVERIFY(!settings()->dString(copy, QStringLiteral("key")));
    QCOMPARE(copy, text);
}

void tst_StringScrambler::textIsCutAtZeroCharacter()
{
    // The byte string ends at the zero, so only "abcdef" is scrambled: the
    // doubled form is gone and unscrambling can no longer check out.
    QString text = QStringLiteral("abcdef") + QChar(0) + QStringLiteral("gh");
    settings()->eString(text, QStringLiteral("key"));
    // 12 letters are six bytes at two letters each, not the 28 letters a six-character text
    // normally gives.
    QCOMPARE(text.size(), 12);
    QVERIFY(!settings()->dString(text, QStringLiteral("key")));
    QVERIFY(text.isEmpty());
}

void tst_StringScrambler::storedStringsKeepOpening_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("plain");

    // Scrambled forms as database files hold them; computed outside the
    // program from the RC4 definition. A change of the built-in key, the
    // filler bytes or the letter coding would lock these databases.
    QTest::newRow("no password (built-in key)")
        << QStringLiteral("mGaMhKjLgKpImAeGnEfEoPaMgOaNjBbFmDoAeInMjFfFlBdFfEbKnOlMcMeLbChEbCiC")
        << QString() << QString();
    QTest::newRow("short password (filler bytes)")
        << QStringLiteral("eJbKkOeGgCdBiFgKiOmGiHcOgEfP") << QStringLiteral("secret")
        << QStringLiteral("secret");
    QTest::newRow("key longer than 16")
        << QStringLiteral("kJhKeKnAnIcOhGaPdGnGiMjM") << QStringLiteral("Zürich-Passwort!Extra")
        << QStringLiteral("Grüße");
}

void tst_StringScrambler::storedStringsKeepOpening()
{
    QFETCH(QString, stored);
    QFETCH(QString, key);
    QFETCH(QString, plain);

    // dString decodes in place, so stored holds the plain text for the comparison that follows.
    QVERIFY(settings()->dString(stored, key));
    QCOMPARE(stored, plain);
}

void tst_StringScrambler::oversizedInputStaysInsideBuffers()
{
    // Beyond the sizes a typed password reaches: both directions must cope
    // without a fixed buffer to overrun.
    QString text(20000, QLatin1Char('q'));
    QVERIFY(settings()->eString(text, QStringLiteral("k")));
    // 20000 characters give 4 x 20000 + 4 = 80004 letters, the same rule as in the fixed-length
    // rows.
    QCOMPARE(text.size(), 80004);
    QVERIFY(settings()->dString(text, QStringLiteral("k")));
    QCOMPARE(text, QString(20000, QLatin1Char('q')));

    QString junk(9001, QLatin1Char('a'));
    // 9001 letters, an odd count, are refused and the text is emptied, unlike the short texts,
    // which are left as they were.
    QVERIFY(!settings()->dString(junk, QStringLiteral("k")));
    QVERIFY(junk.isEmpty());
}

QTEST_MAIN(tst_StringScrambler)
#include "tst_stringscrambler.moc"
