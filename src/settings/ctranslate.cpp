/*
 * Loads a two-way translation table from a UTF-16 language file and looks texts up in either
 * direction. Before setLang succeeds, or after it fails, both lookups give back their argument
 * unchanged.
 */
#include "ctranslate.h"
#include "settingslog.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QTextCodec>
#include <QTextStream>

namespace {

// Longer lines are read in pieces of this many characters, each judged alone.
constexpr qint64 kMaxLineLength = 4096;

const QString kSeparator = QStringLiteral("##");

} // namespace

QString CTranslate::t(const QString &source) const
{
    return m_forward.value(source, source);
}

QString CTranslate::tb(const QString &translated) const
{
    return m_backward.value(translated, translated);
}

void CTranslate::setLang(const QString &path)
{
    m_forward.clear();
    m_backward.clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcSettings).noquote() << "Language file" << path << "cannot be read:" << file.errorString();
        return;
    }
    QTextStream stream(&file);
    // Auto-detection is turned off so that the stream keeps the UTF-16 codec set here, instead of
    // switching to one chosen from the file's first bytes.
    stream.setCodec(QTextCodec::codecForName("UTF-16"));
    stream.setAutoDetectUnicode(false);

    while (!stream.atEnd()) {
        const QString line = stream.readLine(kMaxLineLength);
        if (line.isNull())
            continue;
        // A line splits into exactly two parts only when it holds one separator: "a##b##c" gives
        // three parts and "a##" gives an empty right side, so both are skipped.
        const QStringList parts = line.split(kSeparator);
        if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
            continue;
        // The check comes first because insert would replace an earlier pair, and the first line
        // must win in each direction.
        if (!m_forward.contains(parts.at(0)))
            m_forward.insert(parts.at(0), parts.at(1));
        if (!m_backward.contains(parts.at(1)))
            m_backward.insert(parts.at(1), parts.at(0));
    }
    // A read error drops everything loaded so far, so a failed load never leaves half a table.
    if (stream.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        m_forward.clear();
        m_backward.clear();
        qCWarning(lcSettings).noquote() << "Language file" << path << "could not be read to the end";
    } else if (m_forward.isEmpty()) {
        qCWarning(lcSettings).noquote() << "Language file" << path << "holds no translations";
    }
}
