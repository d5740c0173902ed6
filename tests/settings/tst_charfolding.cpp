/*
 * Tests a character-folding routine, replaceModifiedCharacters, which rewrites a QString in place.
 * The examples slot is driven row by row by examples_data. The other slots scan single UTF-16 code
 * units from 1 to 0xFFFF. The main check compares the routine against a reference built by
 * applying each folding pass's characters, in list order, as a regular-expression class.
 */
#include "charfolding.h"

#include <QRegularExpression>
#include <QTest>

class tst_CharFolding : public QObject
{
    Q_OBJECT

private slots:
    void examples_data();
    void examples();
    void equalsPassByPassExpressions();
    void foldingTwiceChangesOnlyTheDoubleFolds();
    void sharedCopyIsLeftAlone();
};

// Takes the text by value, folds that copy in place with QString() as the second argument, and
// returns it, so callers compare a result without touching their input.
static QString folded(QString text)
{
    replaceModifiedCharacters(text, QString());
    return text;
}

// Every example the folding rules give, plus the letters and symbols they name.
void tst_CharFolding::examples_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("Strasse") << QStringLiteral("Straße") << QStringLiteral("strabe");
    QTest::newRow("Cafe") << QStringLiteral("Café") << QStringLiteral("Cafe");
    QTest::newRow("Koln") << QStringLiteral("Köln") << QStringLiteral("Koln");
    QTest::newRow("Munchen") << QStringLiteral("München") << QStringLiteral("Munchen");
    QTest::newRow("Zurich") << QStringLiteral("Zürich") << QStringLiteral("Zurich");
    QTest::newRow("kobe") << QStringLiteral("kobe") << QStringLiteral("Kobe");
    QTest::newRow("Jonkoping") << QStringLiteral("Jönköping") << QStringLiteral("jonKoping");
    QTest::newRow("DOM upper") << QStringLiteral("ДОМ") << QStringLiteral("dom");
    QTest::newRow("Dom mixed") << QStringLiteral("Дом") << QStringLiteral("dom");
    QTest::newRow("Sao Paulo") << QStringLiteral("São Paulo") << QStringLiteral("sao Paulo");
    QTest::newRow("Lodz") << QStringLiteral("Łódź") << QStringLiteral("lodz");
    QTest::newRow("dollar") << QStringLiteral("$100") << QStringLiteral("s100");

    // A character listed by two passes goes to the earlier one.
    QTest::newRow("pound to e") << QStringLiteral("£") << QStringLiteral("e");
    QTest::newRow("iota to i") << QStringLiteral("ι") << QStringLiteral("i");
    QTest::newRow("OE, O-stroke, O-horn to o") << QStringLiteral("ŒœØỢ") << QStringLiteral("oooo");
    QTest::newRow("beta, sharp s to b") << QStringLiteral("βß฿ℬ") << QStringLiteral("bbbb");
    QTest::newRow("U variants to u, not short i")
        << QStringLiteral("ŨũŪūŬŭÙúÚù") << QStringLiteral("uuuuuuuuuu");
    QTest::newRow("u horn dot to u, not i") << QStringLiteral("ự") << QStringLiteral("u");
    QTest::newRow("Armenian Ayb to u") << QStringLiteral("Ա") << QStringLiteral("u");
    QTest::newRow("en with hook to h") << QStringLiteral("Ӈӈ") << QStringLiteral("hh");
    QTest::newRow("Lao and double cap to n") << QStringLiteral("ກ⋒") << QStringLiteral("nn");
    QTest::newRow("iota dialytika tonos to i") << QStringLiteral("ΐ") << QStringLiteral("i");

    QTest::newRow("Latin upper case") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                      << QStringLiteral("ABCdefgHijKlMnOPqrstuVwXYZ");
    QTest::newRow("Latin lower case") << QStringLiteral("abcdefghijklmnopqrstuvwxyz")
                                      << QStringLiteral("abcdefghijKlmnopqrstuvwxyz");
    QTest::newRow("Cyrillic look-alikes") << QStringLiteral("АаВвДдЕеИиКкМмНнОоРрСсТтУуХхШшЁё")
                                          << QStringLiteral("aabbddeeuuKKmmhhooppccttyyxxwwee");
    QTest::newRow("Cyrillic to Cyrillic") << QStringLiteral("ЗЪъ") << QStringLiteral("зьь");
    QTest::newRow("symbols") << QStringLiteral("@$£¥€§©®") << QStringLiteral("aseyescr");
    QTest::newRow("digits and punctuation")
        << QStringLiteral("0123456789 .,;:!?-+()[]") << QStringLiteral("0123456789 .,;:!?-+()[]");
    // One fold maps these three characters to и; foldingTwiceChangesOnlyTheDoubleFolds checks that
    // a second fold turns them into u.
    QTest::newRow("double fold, first step") << QStringLiteral("Ӥӥน") << QStringLiteral("иии");
    // Both symbols here are surrogate pairs and must pass through unchanged, while é in the same
    // string still folds; the text stays six code units long.
    QTest::newRow("outside the basic plane stays")
        << QStringLiteral("a\U0001D538\U0001F600é") << QStringLiteral("a\U0001D538\U0001F600e");
}

void tst_CharFolding::examples()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Besides matching the expected text, folding must keep the code-unit count, so each unit is
    // replaced one for one, and a null input must stay null (checked by the "empty" row).
    const QString result = folded(text);
    QCOMPARE(result, expected);
    QCOMPARE(result.size(), text.size());
    QCOMPARE(result.isNull(), text.isNull());
}

// The table must agree with running the 43 expressions one after the other,
// for every UTF-16 code unit (surrogates excluded: the expressions need valid
// UTF-16).
void tst_CharFolding::equalsPassByPassExpressions()
{
    // Collects every code unit from 1 to 0xFFFF except the 2048 surrogates, giving 63487
    // characters; U+0000 is skipped.
    QString all;
    for (int u = 1; u < 0x10000; ++u) {
        if (!QChar::isSurrogate(uint(u)))
            all.append(QChar(u));
    }
    QString reference = all;
    // Each pass rewrites the whole string before the next one runs, so when two passes list a
    // character, the earlier pass replaces it first.
    for (const FoldingPass &pass : foldingPasses()) {
        // Brackets turn pass.characters into one character class; if the class is invalid, the
        // test fails and reports the regex error.
        const QRegularExpression pattern(QLatin1Char('[') + pass.characters + QLatin1Char(']'));
        QVERIFY2(pattern.isValid(), qPrintable(pattern.errorString()));
        reference.replace(pattern, QString(pass.replacement));
    }
    // Pins the pass count, so adding or dropping a pass fails here until this number is updated.
    QCOMPARE(foldingPasses().size(), 43);
    QCOMPARE(folded(all), reference);
}

void tst_CharFolding::foldingTwiceChangesOnlyTheDoubleFolds()
{
    const QString doubleFolds = QStringLiteral("Ӥӥน");
    // Folding a lone unit twice must match folding it once, except for the three double folds,
    // which become u on the second fold; a failure reports the unit in hex.
    for (int u = 1; u < 0x10000; ++u) {
        const QString once = folded(QString(QChar(u)));
        const QString twice = folded(once);
        if (doubleFolds.contains(QChar(u)))
            QCOMPARE(twice, QStringLiteral("u"));
        else
            QVERIFY2(twice == once, qPrintable(QString::number(u, 16)));
    }
}

void tst_CharFolding::sharedCopyIsLeftAlone()
{
    const QString original = QStringLiteral("Köln");
    // The copy shares implicit data with original, so the in-place fold must detach it and leave
    // original as Köln.
    QString copy = original;
    replaceModifiedCharacters(copy, QString());
    QCOMPARE(copy, QStringLiteral("Koln"));
    QCOMPARE(original, QStringLiteral("Köln"));
}

QTEST_GUILESS_MAIN(tst_CharFolding)
#include "tst_charfolding.moc"
