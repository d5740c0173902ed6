#pragma once

// A small collection with a real image store, its settings with a private
// local data folder, and a parser written into the local add-on folder whose
// "Colnect" pieces talk to the test server: a search list, details and
// pictures.

#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "dbfolderpaths.h"
#include "httptestserver.h"
#include "parserfixtures.h"
#include "testsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace WebImportFixture {

// Field identifiers and types of the collection, in template order; the
// links field's type is given (-1: no links field).
inline QList<QPair<QString, int>> fields(int linksType = CDataFile::TypeString)
{
    QList<QPair<QString, int>> list { { "title", CDataFile::TypeString },
                                      { "id", CDataFile::TypeString },
                                      { "country", CDataFile::TypeString },
                                      { "images", CDataFile::TypeImageList },
                                      { "notes", CDataFile::TypeText } };
    if (linksType >= 0)
        list.append({ "links", linksType });
    return list;
}

// A catalogue item address of the Colnect site in a language.
inline QString itemLink(const QString &id, const QString &language = QStringLiteral("en"))
{
    return QStringLiteral("https://colnect.com/") + language + QStringLiteral("/stamps/stamp/") + id
        + QStringLiteral("-Item_") + id;
}

inline int fieldIndex(const QString &id)
{
    const auto list = fields();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).first == id)
            return i;
    return -1;
}

// The parser: languages English (first), Deutsch and Français; piece 1 sets
// the search address, piece 2 reads the list {"i":[...],"n":[...],"d":[...]},
// piece 3 hands a detail reply ["title","country"] over with a picture;
// a detail whose title is "silent" is never handed over. Piece 5 sets the
// collection list address of a login; its reply is the list of ids.
inline QByteArray parser(const QString &base)
{
    const QString detail
        = QStringLiteral("if (ROdozo.rowsData[0] != 'silent') ROdozo.finishParserDetail({"
                         "Title: ROdozo.rowsData[0], Country: ROdozo.rowsData[1], "
                         "Links: ROdozo.rowsData[2] || '', imgUrl: '%1/pic.png'});")
              .arg(base);
    return parserFileBytes(
        { { "Init",
            { "ROdozo.setParserLangColnect({'English':'en'}, {'Deutsch':'de','Français':'fr'});"
              "ROdozo.setParserListColnect({'Varozo':'stamps'});",
              "" } },
          { "Colnect",
            { "",
              QStringLiteral("ROdozo.setRequest('%1/search?t=' + encodeURIComponent("
                             "ROdozo.searchName) + '&c=' + encodeURIComponent(ROdozo.searchCode)"
                             " + '&l=' + ROdozo.langCode, '%1/item/', '%1/detail/');")
                  .arg(base),
              "var r = JSON.parse(ROdozo.resImage); ROdozo.setSearchResult(r.i, r.n, r.d);", detail,
              "",
              QStringLiteral("ROdozo.setRequest('%1/list?login=' + ROdozo.login, '%1/item/', "
                             "'%1/detail/');")
                  .arg(base),
              "" } } });
}

// A search reply.
inline QByteArray hits(const QStringList &images, const QStringList &names, const QStringList &ids)
{
    QJsonObject object;
    object.insert("i", QJsonArray::fromStringList(images));
    object.insert("n", QJsonArray::fromStringList(names));
    object.insert("d", QJsonArray::fromStringList(ids));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A detail reply.
inline QByteArray detail(const QString &title, const QString &country,
                         const QString &link = QString())
{
    QStringList rows { title, country };
    if (!link.isNull())
        rows.append(link);
    return QJsonDocument(QJsonArray::fromStringList(rows)).toJson(QJsonDocument::Compact);
}

struct Collection
{
    // withParser: write the parser into the local add-on folder.
    Collection(const TestSupport::KnHome &home, const HttpTestServer &server, bool withParser,
               bool withTitleAndId = true, int linksType = CDataFile::TypeString)
    {
        settings.localDataPath = home.filePath("data") + "/";
        settings.templatesPath = home.filePath("res/templates") + "/";
        CStorageSettings storeSettings;
        const QString folder = home.filePath("db/items/");
        QDir().mkpath(folder);
        storeSettings.setDocFolder(folder);
        store = std::make_unique<CStorage>(nullptr, storeSettings);
        db = std::make_unique<CDataFile>(store.get(), &settings, false);
        for (const auto &field : fields(linksType)) {
            if (!withTitleAndId && (field.first == "title" || field.first == "id"))
                continue;
            CDataFile::sdtype definition;
            definition.id = field.first;
            definition.title = field.first.toUpper();
            definition.type = field.second;
            db->doc.docHeader.append(definition);
        }
        db->doc.defLine = new CDataFile::slinedata;
        db->construcDataLine(db->doc.defLine);
        if (withTitleAndId)
            db->doc.defLine->setStringValue(fieldIndex("notes"), QStringLiteral("Template note"),
                                            CDataFile::TypeText, QStringLiteral("notes"));
        db->modified = false;
        linksIndex = db->indexByFieldID(QStringLiteral("links"));
        const QString parserFile = DbFolderPaths::localParserFile(home.filePath("data"));
        if (withParser)
            TestSupport::writeFile(parserFile, parser(server.origin()));
        else
            QFile::remove(parserFile);
    }

    // A record of the template with a title and a links value (a String,
    // Text or Category value by the links field's type), appended.
    CDataFile::slinedata *addRecord(const QString &title, const QString &link)
    {
        auto *record = new CDataFile::slinedata;
        db->construcDataLine(record);
        db->copyDataLine(db->doc.defLine, record, nullptr);
        record->setStringValue(fieldIndex("title"), title, CDataFile::TypeString, "title");
        if (linksIndex >= 0) {
            const auto type = CDataFile::EntryTypes(db->doc.docHeader.at(linksIndex).type);
            if (type == CDataFile::TypeCategory)
                record->setCategoryStringValue(linksIndex, link, "links");
            else
                record->setStringValue(linksIndex, link, type, "links");
        }
        if (!db->doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        db->modified = false;
        return record;
    }
    QStringList titles() const
    {
        QStringList list;
        for (CDataFile::slinedata *record : db->doc.lines)
            list.append(record->getStringValue(0, CDataFile::TypeString, "title"));
        return list;
    }

    int linksIndex = -1;
    CAppSettings settings;
    std::unique_ptr<CStorage> store;
    std::unique_ptr<CDataFile> db;
};

} // namespace WebImportFixture
