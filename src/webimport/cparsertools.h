#pragma once

#include "cdatafile.h"
#include "scriptstruct.h"

#include <QJSValue>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class CAppSettings;
class ParserToolsApi;
class PieceEngine;
class QNetworkAccessManager;
class QNetworkReply;

// What a parser run produces for one item, and the string and list helpers
// that parser pieces call through "ROdozo" in the tools' own engine. The
// base of the add-from-web and Colnect windows.
//
// Pieces never see this object: "ROdozo" is a ParserToolsApi that forwards
// exactly the script interface below. Every picture request goes through
// WebRules (http and https only, data: pictures decoded in place) and is
// bounded by a WebLimits wait.
class CParserTools : public QWidget
{
    Q_OBJECT

public:
    explicit CParserTools(QWidget *parent = nullptr);
    ~CParserTools() override;

    // Reads folder + fileName into parser. raw, when given, receives the
    // file's bytes. True when the file could be opened, whatever it holds;
    // a file that does not read whole as a parser leaves parser empty
    // (no version, no sections, no file name). section is scratch space
    // kept for callers that pass one.
    static bool loadParser(scriptStruct &parser, scrLangLevel &section, const QString &folder,
                           const QString &fileName, QByteArray *raw);
    // The parser to use: the newer of the local and the resource copy
    // (equal versions choose the resource copy, which then replaces the
    // local file through a temporary file and a rename). Empty when there is
    // no local parser file.
    static scriptStruct loadParsers(CAppSettings *settings);
    // The same over explicit folders (both ending with "/").
    static scriptStruct loadParsers(const QString &localFolder, const QString &resourceFolder);

    // Runs a piece in the tools' engine under WebLimits::pieceRunMs; label
    // names it in the debug log. failed, when given, says whether it threw
    // or was stopped.
    QJSValue runPiece(const QString &code, const QString &label, bool *failed = nullptr);
    // The names "ROdozo" offers in the tools' engine.
    QStringList scriptInterfaceNames() const;

    // --- the script interface ---------------------------------------------
    virtual QString getRecName();
    QString getRecCode();
    void setUrlScr(const QString &url);
    void appendToAhrefi(const QString &val);
    void appendToAhreftext(const QString &val);
    void appendToAhref(const QString &val);
    void appendToAhrefpx();
    QString getWebTagName();
    QString getAttribute(const QString &tag, int isLower = 1);
    QString getPlainText(int mode = 1);
    int elementIsNull(int level);
    QString getPWebTagName(int level);
    QString getPAttribute(const QString &tag, int level);
    bool isAddVal(const QString &key, const QString &val, int CaseSensitivity = 0);
    void addCheckVal(const QString &key, const QString &val);
    int indexOf(const QString &str, const QString &val, int m = 0);
    QString truncate(QString str, int pos);
    int strSize(const QString &str);
    QString strAt(const QString &str, int i);
    QString simplified(const QString &str);
    int startsWith(const QString &str, const QString &with);
    int endsWith(const QString &str, const QString &with);
    int splitSize(const QString &val, const QString &str, int mode = 1);
    QString splitAt(const QString &str, const QString &val, int i, int mode = 1);
    QString replace(QString str, const QString &before, const QString &after);
    int chrIsDigit(const QString &str);
    QString strLower(const QString &str);
    QString strLeft(const QString &str, int val);
    QString strRight(const QString &str, int val);
    QString strChop(QString str, int val);
    QString strNumOnly(QString str);
    QString strMid(const QString &str, int i, int len = -1);
    bool strContains(const QString &str, const QString &val, int CaseSensitivity = 0);
    void strSave(int num, const QString &str);
    QString strGet(int num);
    void outDebug(const QString &str);
    void outDebug(int number);
    void getImg(const QString &url);
    void getImg2(const QString &url);

    // --- item value setters: each stores its value under its output name
    void setRating(const QString &rating);
    void setAddAuthor(const QString &author, bool checkAdd = true);
    void setTitle(const QString &value);
    void setFormat(const QString &value);
    void setPages(const QString &value);
    void setPublisher(const QString &value);
    void setEdition(const QString &value);
    void setYear(const QString &value);
    void setDate(const QString &value);
    void setLang(const QString &value);
    void setIsbn(const QString &value);
    void setDescr(const QString &value);
    void setPrice(const QString &value);
    void setCountry(const QString &value);
    void setWeight(const QString &value);
    void setSize(const QString &value);
    void setCode(const QString &value);
    void setSeries(const QString &value);
    void setPerforations(const QString &value);
    void setDenomination(const QString &value);
    void setColor(const QString &value);
    void setEmission(const QString &value);
    void setPrinting(const QString &value);
    void setPrintRun(const QString &value);
    void setFaceValue(const QString &value);
    void setThemes(const QString &value);
    void setIssuedOn(const QString &value);
    void setLastIssueDate(const QString &value);
    void setDistribution(const QString &value);
    void setCompositions(const QString &value);
    void setMintage(const QString &value);
    void setEdgeVariety(const QString &value);
    void setCompositionDetails(const QString &value);
    void setVariants(const QString &value);
    void setUsage(const QString &value);
    void setParts(const QString &value);
    void setMinifigures(const QString &value);
    void setCompany(const QString &value);
    void setManufacturer(const QString &value);
    void setLocation(const QString &value);
    void setArtist(const QString &value);
    void setSubtype(const QString &value);
    void setType(const QString &value);
    void setRarity(const QString &value);
    void setSet(const QString &value);
    void setGame(const QString &value);
    void setNumber(const QString &value);
    void setSubject(const QString &value);
    void setBrand(const QString &value);
    void setBeverage(const QString &value);
    void setUse(const QString &value);
    void setProductLine(const QString &value);
    // Not published to scripts: the add-from-web window's typed texts.
    void setInputTitle(const QString &value);
    void setInputCode(const QString &value);

    // Builds newRecord from itemResult through the stored field mapping of
    // dataFile (brought in line with the database on the way), then empties
    // itemResult. selection is the parser's selection text; the outputs of a
    // "NEW_SCRIPT" selection are read once per selection text. Nothing here
    // marks the database modified; the caller takes the record.
    void getFields(const QString &selection);

    // --- what a run produced ----------------------------------------------
    CDataFile::slinedata *newRecord = nullptr;
    parserResult itemResult;
    CDataFile *dataFile = nullptr;
    QNetworkReply *pixReply = nullptr;
    QNetworkAccessManager *imageManager = nullptr;
    QNetworkAccessManager *imageManager2 = nullptr;
    QStringList ahref;
    QStringList ahrefi;
    QStringList ahreftext;
    QList<QPixmap> pixmaps;
    QMap<int, QString> savedStrings;
    int pendingImages = 0;
    QMap<QString, QStringList> checkValues;
    scriptStruct loadedParser;

signals:
    // The last outstanding getImg/getImg2 request has been answered (or
    // refused, or timed out), and no piece is running.
    void loadedImage();

public slots:
    void imreplyFinished(QNetworkReply *reply);
    void imreplyFinished2(QNetworkReply *reply);

protected:
    ParserToolsApi *scriptApi() const { return m_api; }

private:
    void requestImage(QNetworkAccessManager *manager, const QString &url, const char *method);
    // One request answered: the picture, when not null, joins the item's.
    void imageAnswered(const QImage &image);

    void storeValue(const QString &name, const QString &value);

    ParserToolsApi *m_api = nullptr;
    // The outputs offered for the last selection text read.
    QString m_offeredSelection;
    QList<parserField> m_offered;
    bool m_offeredRead = false;
    // The mapping getFields prepared last and what it was prepared from: a
    // run of items reads and writes the stored mapping once, not per item.
    struct PreparedMapping
    {
        bool valid = false;
        QString stored; // the stored mapping text read
        QString written; // the text stored back
        QString selection;
        QVector<QPair<QString, int>> fields; // the database's field ids and types
        QList<parserField> entries;
    };
    PreparedMapping m_prepared;
    std::unique_ptr<PieceEngine> m_engine;
    // Pieces running now, and whether the last picture was answered while
    // one ran (it is reported once they have ended).
    int m_piecesRunning = 0;
    bool m_answeredInPiece = false;
};
