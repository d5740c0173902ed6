// libFuzzer harness over the text helpers of record values:
// - bracket codes, held to the pass-by-pass conversion on shorter texts;
// - the HTML sanitizer: sanitizing twice gives the same text, and no kept
//   tag carries a script target or an event attribute;
// - hit marking and styled text, whose output sanitizes to itself;
// - preview layout strings: what a save writes of what was read reads back
//   and saves the same;
// - record filters built from the text, checked against sample items.

#include "bbcodereference.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "dbfixtures.h"
#include "filterelementvalue.h"
#include "htmltext.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using DF = CDataFile;

constexpr int kReferenceLimit = 3000; // characters; the reference is quadratic

CAppSettings *appSettings = nullptr;
DF *sampleDb = nullptr;
QTemporaryDir *workDir = nullptr;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "fatal: %s\n", qPrintable(message));
        abort();
    }
}

void fail(const char *what, const QString &text)
{
    fprintf(stderr, "%s: %s\n", what, text.toUtf8().constData());
    abort();
}

void checkBracketCodes(const QString &text)
{
    const QString converted = DF::replaceBBcodesByTags(text);
    bool found = false;
    const QString once = DF::replaceBBcodesByTags(text, found);
    if (text.size() > kReferenceLimit)
        return;
    if (converted != referenceConversion(text))
        fail("bracket codes differ from the pass-by-pass conversion", text);
    bool referenceFound = false;
    if (once != referencePass(text, referenceFound) || found != referenceFound)
        fail("one bracket-code pass differs", text);
}

// Every tag that sanitized text keeps is safe.
void checkKeptTags(const QString &html, const QString &input)
{
    static const QRegularExpression unsafe(
        QStringLiteral("script:|<script|<style|<iframe|<object|<embed|<form|\\son[a-z]*=|url\\(|"
                       "expression\\("),
        QRegularExpression::CaseInsensitiveOption);
    for (const HtmlText::Token &token : HtmlText::split(html)) {
        if (token.kind == HtmlText::Token::Tag && unsafe.match(token.html).hasMatch())
            fail("unsafe tag kept", input);
    }
}

void checkSanitizer(const QString &text)
{
    const QString once = HtmlText::sanitize(text);
    if (HtmlText::sanitize(once) != once)
        fail("sanitizing twice changes the text", text);
    checkKeptTags(once, text);
}

void checkMarking(const QString &text, const uint8_t *data, size_t size)
{
    const int from = size > 1 ? data[1] % qMax(1, text.size()) : 0;
    const int length = size > 2 ? data[2] % 6 : 1;
    const QString word = text.mid(from, length);
    const QString marked
        = DF::addSelectBackground(sampleDb, text, text, word, QStringLiteral("#F6CA29"));
    if (HtmlText::sanitize(marked) != marked)
        fail("marked text does not sanitize to itself", text);
    checkKeptTags(marked, text);

    QFont font(QStringLiteral("Arial"));
    font.setPointSize(size > 3 ? data[3] % 40 : 10);
    const QString styled = DF::styleToHtml(marked, font, QColor(Qt::red),
                                           size > 4 ? data[4] % 9 : 1, size > 5 && (data[5] & 1));
    if (!styled.contains(QLatin1String("</font></div>")))
        fail("styled text lacks its closing", text);
}

void checkLayouts(const QString &text)
{
    const QStringList stored = text.split(QLatin1Char('\n'));
    sampleDb->doc.layoutTemplates = stored;
    QList<DF::layoutType> layouts;
    DF::loadLayTemplList(sampleDb, &layouts);
    DF::saveLayTemplList(sampleDb, &layouts);
    const QStringList saved = sampleDb->doc.layoutTemplates;
    QList<DF::layoutType> again;
    if (!DF::loadLayTemplList(sampleDb, &again))
        fail("saved layouts do not read back", text);
    DF::saveLayTemplList(sampleDb, &again);
    if (sampleDb->doc.layoutTemplates != saved)
        fail("saved layouts read back differently", text);

    sampleDb->doc.layoutTemplates = stored;
    sampleDb->convertOldLaySet();
    sampleDb->convertAndSyncLaySet(true);
    sampleDb->doc.layoutTemplates.clear();
}

// One condition per line: join, operator and field from the first three
// characters, the value from the rest; a line starting with "(" opens a group
// that the next lines join until one starting with ")".
DF::sFilter filterFrom(const QString &text)
{
    DF::sFilter filter;
    DF::FILTERS_OP *group = nullptr;
    const auto code = [](const QString &line, int i) {
        return i < line.size() ? int(line.at(i).unicode()) : 0;
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int k = 0; k < lines.size() && k < 64; ++k) {
        QString line = lines.at(k);
        if (line.startsWith(QLatin1Char(')'))) {
            group = nullptr;
            line.remove(0, 1);
        }
        bool opensGroup = false;
        if (line.startsWith(QLatin1Char('('))) {
            opensGroup = true;
            line.remove(0, 1);
        }
        DF::FILTERS_OP op;
        op.join = code(line, 0) % 8;
        op.op = code(line, 1) % 12;
        op.fieldIndex = code(line, 2) % 20 - 1;
        op.value = line.mid(3);
        op.caseSensitive = code(line, 0) & 8;
        setFilterElementValue(op, op.value);
        if (group) {
            group->subOps.append(op);
        } else {
            filter.ops.append(op);
            if (opensGroup)
                group = &filter.ops.last();
        }
    }
    return filter;
}

void checkFilters(const QString &text)
{
    DF::sFilter filter = filterFrom(text);
    for (int folded = 0; folded < 2; ++folded) {
        if (folded) {
            sampleDb->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
            sampleDb->doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("x"));
        }
        for (DF::slinedata *record : qAsConst(sampleDb->doc.lines))
            sampleDb->checkFilter(record, &filter);
    }
    sampleDb->doc.props.remove(QStringLiteral("Ignore diaeresis"));
    sampleDb->doc.props.remove(QStringLiteral("searchedString"));

    sampleDb->quickFilter = filter;
    sampleDb->activeFilter = 1;
    for (DF::slinedata *record : qAsConst(sampleDb->doc.lines))
        sampleDb->checkFilter(record);
    sampleDb->activeFilter = 0;
    sampleDb->quickFilter = DF::sFilter();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    static int argc = 1;
    static char name[] = "fuzz_text";
    static char *argv[] = { name, nullptr };
    new QGuiApplication(argc, argv);
    workDir = new QTemporaryDir;
    qputenv("KN_HOME", QFile::encodeName(workDir->path()));
    appSettings = new CAppSettings;
    sampleDb = new DF(nullptr, appSettings, false);
    sampleDb->formulaTimeoutMs = 200;
    DbFixtures::fillSampleDatabase(*sampleDb, 3, false);
    sampleDb->doc.layoutTemplates.clear();
    sampleDb->setCFilePath(workDir->path());
    sampleDb->setCFileName(QStringLiteral("Sample.skn"));
    return 0;
}

// The first byte chooses how the rest reads: as UTF-16 code units (lone
// surrogates included) or as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QString text;
    if (data[0] & 1) {
        std::vector<ushort> units((size - 1) / 2);
        if (!units.empty())
            memcpy(units.data(), data + 1, units.size() * sizeof(ushort));
        text = QString::fromUtf16(units.data(), int(units.size()));
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    }
    checkBracketCodes(text);
    checkSanitizer(text);
    checkMarking(text, data, size);
    checkLayouts(text);
    checkFilters(text);
    return 0;
}
