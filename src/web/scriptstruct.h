#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One section of a parser: its name and its JavaScript pieces, addressed by
// position.
struct scrLangLevel
{
    QString name;
    QStringList pieces;
};

// One loaded parser (a value type copied into the host's companions).
struct scriptStruct
{
    QString name;
    QString version;
    QString fileName; // the parser file's name in its folder
    QString reserved; // carried with the record, never filled by the reader
    QList<scrLangLevel> sections;
};

// The detail result of one parser run: pictures and values by output name.
struct parserResult
{
    QList<QImage> images;
    QMap<QString, QString> values;
};

// One output that a parser declares in its field-set template.
struct parserField
{
    int type = -1; // value type code (Script::fieldTypeCode)
    QString idName; // compared with the record fields' names
    QString name; // label in the parser settings
    bool isHide = false; // takes no row in the parser settings
};

// The kind of reply a companion is reading.
enum REQUEST_TYPE {
    RequestSearch = 0, // a list of found items
    RequestDetail = 1, // the details of one item
};
