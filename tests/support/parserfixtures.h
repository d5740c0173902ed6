#pragma once

#include "scriptstruct.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// Parsers for the tests: a section is a name and its pieces.
using Section = QPair<QString, QStringList>;

inline scriptStruct makeParser(const QList<Section> &sections, const QString &name = "Test")
{
    scriptStruct parser;
    parser.name = name;
    parser.version = QStringLiteral("1.0");
    for (const Section &section : sections)
        parser.sections.append(scrLangLevel { section.first, section.second });
    return parser;
}

// A ".prs" file as the parser loader reads it. count < 0 writes the real
// section count.
inline QByteArray parserFileBytes(const QList<Section> &sections, qint32 magic = 0x00707273,
                                  qint32 format = 2, qint32 count = -1,
                                  const QString &version = QStringLiteral("1.2"))
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(12);
    out << magic << format << version << QStringLiteral("Fixture")
        << (count < 0 ? qint32(sections.size()) : count);
    for (const Section &section : sections)
        out << section.first << section.second;
    return bytes;
}

// Collects the debug lines of one logging category (the web category unless
// named) while it lives.
class WebLogCapture
{
public:
    explicit WebLogCapture(const char *category = "kn.web")
    {
        s_lines = &lines;
        s_category = category;
        QLoggingCategory::setFilterRules(QLatin1String(category) + QLatin1String(".debug=true"));
        m_previous = qInstallMessageHandler(handler);
    }
    ~WebLogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QLatin1String(s_category) + QLatin1String(".debug=false"));
        s_lines = nullptr;
    }
    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &line : lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (s_lines && context.category && qstrcmp(context.category, s_category) == 0)
            s_lines->append(message);
    }
    static inline QStringList *s_lines = nullptr;
    static inline const char *s_category = "kn.web";
    QtMessageHandler m_previous = nullptr;
};
