#pragma once

#include "logcapture.h"
#include "scriptstruct.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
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
class WebLogCapture : public LogCapture
{
public:
    explicit WebLogCapture(const char *category = "kn.web")
        : LogCapture(category)
    {
    }
};
