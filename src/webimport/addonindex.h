#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The index pages of the maker's add-on server: the parser index and the
// preview-layout index. Pure text work. Every name taken from a page is
// checked to be a plain file name (DbFolderPaths::isPlainFileName) before it
// becomes a path or an address: anything else could reach outside its folder.
namespace AddOnIndex {

// The page's text: NUL bytes removed, read as Latin-1.
QString pageText(const QByteArray &body);

// True for the page that offers no parser: "<html></html>" and CR LF.
bool offersNoParser(const QByteArray &body);

// The first line (up to "[n]") of the parser index, fields at "[,]": field 1
// the version, 2 the name, 3 the file name on the server. Valid with four
// fields or more and a plain file name.
struct ParserEntry
{
    bool valid = false;
    QString version;
    QString name;
    QString fileName;
};
ParserEntry parseParserIndex(const QByteArray &body);

// One entry of the layouts index ("[#]" between entries, "[,]" between
// fields): field 0 the layout file, field 1 its resource files separated by
// "[|]". Entries whose file name is not plain or does not end in ".html"
// (or is ".html" alone) are left out, and so are resources whose names are
// not plain.
struct LayoutEntry
{
    QString fileName;
    QStringList resources;
    // The file name without ".html": the folder of its resources.
    QString baseName() const { return fileName.left(fileName.size() - 5); }
};
QList<LayoutEntry> parseLayoutsIndex(const QByteArray &body);

// A name as one percent-encoded path segment of an address.
QString pathSegment(const QString &name);

} // namespace AddOnIndex
