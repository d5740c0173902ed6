#include "addonindex.h"

#include <QUrl>

namespace AddOnIndex {

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString pageText(const QByteArray &body)
{
    QByteArray text = body;
    text.replace('\0', QByteArray());
    return QString::fromLatin1(text);
}

bool offersNoParser(const QByteArray &body)
{
    return pageText(body) == QLatin1String("<html></html>\r\n");
}

ParserEntry parseParserIndex(const QByteArray &body)
{
    ParserEntry entry;
    const QString firstLine = pageText(body).split(QStringLiteral("[n]")).value(0);
    const QStringList fields = firstLine.split(QStringLiteral("[,]"));
    if (fields.size() < 4)
        return entry;
    entry.version = fields.at(1);
    entry.name = fields.at(2);
    entry.fileName = fields.at(3);
    entry.valid = isPlainName(entry.fileName);
    return entry;
}

QList<LayoutEntry> parseLayoutsIndex(const QByteArray &body)
{
    QList<LayoutEntry> entries;
    const QStringList texts = pageText(body).split(QStringLiteral("[#]"));
    for (const QString &text : texts) {
        const QStringList fields = text.split(QStringLiteral("[,]"));
        LayoutEntry entry;
        entry.fileName = fields.at(0);
        if (!isPlainName(entry.fileName) || entry.fileName.size() <= 5
            || !entry.fileName.endsWith(QLatin1String(".html")))
            continue;
        if (fields.size() > 1) {
            for (const QString &resource : fields.at(1).split(QStringLiteral("[|]"))) {
                if (isPlainName(resource))
                    entry.resources.append(resource);
            }
        }
        entries.append(entry);
    }
    return entries;
}

QString pathSegment(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace AddOnIndex
