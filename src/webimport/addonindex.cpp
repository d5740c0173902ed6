/*
 * Turns the add-on server's index pages into entries. Each parse starts from pageText, splits at
 * the bracketed markers and keeps only names that DbFolderPaths::isPlainFileName accepts.
 */
#include "addonindex.h"

#include "dbfolderpaths.h"

#include <QUrl>

namespace AddOnIndex {

QString pageText(const QByteArray &body)
{
    QByteArray text = body;
    // "a\0b" becomes "ab" before any comparison or split.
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
    // An empty body splits into one empty field, so the entry stays invalid. Field 0 is never
    // read.
    if (fields.size() < 4)
        return entry;
    entry.version = fields.at(1);
    entry.name = fields.at(2);
    entry.fileName = fields.at(3);
    entry.valid = DbFolderPaths::isPlainFileName(entry.fileName);
    return entry;
}

QList<LayoutEntry> parseLayoutsIndex(const QByteArray &body)
{
    QList<LayoutEntry> entries;
    const QStringList texts = pageText(body).split(QStringLiteral("[#]"));
    for (const QString &text : texts) {
        const QStringList fields = text.split(QStringLiteral("[,]"));
        LayoutEntry entry;
        // A split always yields at least one element. An empty entry, such as after a trailing
        // "[#]", fails the name checks and is skipped.
        entry.fileName = fields.at(0);
        // The size check turns away ".html" alone, so baseName is never empty.
        if (!DbFolderPaths::isPlainFileName(entry.fileName) || entry.fileName.size() <= 5
            || !entry.fileName.endsWith(QLatin1String(".html")))
            continue;
        if (fields.size() > 1) {
            for (const QString &resource : fields.at(1).split(QStringLiteral("[|]"))) {
                if (DbFolderPaths::isPlainFileName(resource))
                    entry.resources.append(resource);
            }
        }
        entries.append(entry);
    }
    return entries;
}

QString pathSegment(const QString &name)
{
    // Slashes are escaped too: "a b/c" becomes "a%20b%2Fc", still one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace AddOnIndex
