/*
 * Implements the tool object that parser scripts call: it loads the parser file, runs script
 * pieces in an engine that exposes this object's methods, and gathers one item's values and
 * pictures into itemResult. The setters store values under fixed output names. getImg and getImg2
 * count pending picture requests and emit loadedImage when the last answer arrives, holding that
 * signal back while a piece is still running. getFields then turns itemResult into a new record
 * through the stored field mapping, starting from the template record, and clears itemResult for
 * the next item. The string helpers wrap QString calls with bounds checks and integer results for
 * scripts.
 */
#include "cparsertools.h"

#include "cappsettings.h"
#include "cstorage.h"
#include "dbfolderpaths.h"
#include "lenientnumber.h"
#include "parsermapping.h"
#include "parsertoolsapi.h"
#include "pieceengine.h"
#include "script.h"
#include "webimportlog.h"
#include "webrules.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <cmath>

namespace {

// Compares the scheme ignoring case; data: addresses are decoded locally rather than requested.
bool parserToolsIsDataUrl(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

// Replaces the local parser file with bytes through a temporary file and a
// rename, so the file holds the old or the new copy at every instant.
bool parserToolsWriteLocal(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file, and only commit renames it over path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // After cancelWriting the following commit discards the temporary file and returns false,
        // leaving path untouched.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace

CParserTools::CParserTools(QWidget *parent)
    : QWidget(parent)
    , m_api(new ParserToolsApi(this))
    , m_engine(std::make_unique<PieceEngine>(m_api))
{
    // Two managers, each with its own finished handler, serve getImg and getImg2. Both routes end
    // in imageAnswered and share pendingImages.
    imageManager = new QNetworkAccessManager(this);
    imageManager2 = new QNetworkAccessManager(this);
    connect(imageManager, &QNetworkAccessManager::finished, this, &CParserTools::imreplyFinished);
    connect(imageManager2, &QNetworkAccessManager::finished, this, &CParserTools::imreplyFinished2);
}

CParserTools::~CParserTools()
{
    // A download that appendToAhrefpx is still waiting on is aborted so that its wait loop ends.
    if (pixReply)
        pixReply->abort();
    // The engine holds the interface object; it goes first.
    m_engine.reset();
}

// --- parser files -----------------------------------------------------------

bool CParserTools::loadParser(scriptStruct &parser, scrLangLevel &section, const QString &folder,
                              const QString &fileName, QByteArray *raw)
{
    // folder must already end with a separator; the name is appended as is.
    QFile file(folder + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (raw)
        *raw = bytes;
    // An opened file returns true even when its text is unreadable; fileName is then not set here,
    // and loadParsers relies on that field to tell whether a copy read.
    bool readable = false;
    parser = Script::readParser(bytes, &readable);
    if (readable)
        parser.fileName = fileName;
    // The section out-parameter is always reset to a default level, whatever was read.
    section = scrLangLevel();
    return true;
}

scriptStruct CParserTools::loadParsers(CAppSettings *settings)
{
    // No settings gives an empty parser.
    if (!settings)
        return scriptStruct();
    return loadParsers(DbFolderPaths::localAddOnFolder(settings->getLocalDataPath())
                           + QLatin1Char('/'),
                       settings->templatesPath + QStringLiteral("parsers/"));
}

scriptStruct CParserTools::loadParsers(const QString &localFolder, const QString &resourceFolder)
{
    const scriptStruct empty;
    // Without the local add-on folder nothing is loaded, not even the resource copy.
    if (!QFileInfo(localFolder).isDir())
        return empty;
    // Any entry of the name counts; one that is no readable file is not
    // read, and the write over it fails.
    const QStringList names
        = QDir(localFolder).entryList(QStringList { DbFolderPaths::parserFileName() });
    qCDebug(lcWebImport) << "dir:" << localFolder;
    if (names.isEmpty())
        return empty;
    // When several entries match, only the first is used.
    const QString fileName = names.first();

    scrLangLevel section;
    scriptStruct local;
    // If the local file cannot be opened, localRead is false and the resource copy wins whatever
    // its version.
    const bool localRead = loadParser(local, section, localFolder, fileName, nullptr);
    scriptStruct resource;
    QByteArray raw;
    loadParser(resource, section, resourceFolder, fileName, &raw);

    // Versions compare as text.
    if (localRead && resource.version < local.version)
        return local;
    // The resource copy wins. Only a copy that read whole replaces the
    // local file; an unreadable one is never written over it.
    if (resource.fileName.isEmpty())
        return resource;
    // raw holds the resource file's bytes exactly as read, so the local file becomes a byte copy
    // of it. A failed write is only logged, and the resource parser is still returned.
    if (!parserToolsWriteLocal(localFolder + fileName, raw))
        qCWarning(lcWebImport) << "cannot replace the local parser file";
    return resource;
}

QJSValue CParserTools::runPiece(const QString &code, const QString &label, bool *failed)
{
    // A piece that runs a while lets the window's events through, answers
    // to its requests among them: the pictures are reported once it ends.
    ++m_piecesRunning;
    // WebLimits::pieceRunMs is passed to the engine as the piece's time limit; the engine sets
    // failed.
    const QJSValue result = m_engine->run(code, label, WebLimits::pieceRunMs, failed);
    // When the outermost piece ends and an answer arrived during it, the held signal is sent now
    // if no requests remain. If new requests are still pending, the flag is cleared and the last
    // of their answers emits the signal instead.
    if (--m_piecesRunning == 0 && m_answeredInPiece) {
        m_answeredInPiece = false;
        if (pendingImages == 0)
            emit loadedImage();
    }
    return result;
}

QStringList CParserTools::scriptInterfaceNames() const
{
    return m_engine->interfaceNames();
}

// --- the script interface -----------------------------------------------------

QString CParserTools::getRecName()
{
    // Returns an empty text; no record is attached to the tools.
    return QString();
}

QString CParserTools::getRecCode()
{
    return QString();
}

// The address is ignored.
void CParserTools::setUrlScr(const QString &) { }

// ahrefi collects picture addresses; appendToAhrefpx fetches and removes its last entry.
void CParserTools::appendToAhrefi(const QString &val)
{
    ahrefi.append(val);
}

void CParserTools::appendToAhreftext(const QString &val)
{
    ahreftext.append(val);
}

void CParserTools::appendToAhref(const QString &val)
{
    ahref.append(val);
}

void CParserTools::appendToAhrefpx()
{
    // A download from an earlier call that is still waiting is aborted first, which quits that
    // call's loop.
    if (pixReply)
        pixReply->abort();
    // With no queued address there is nothing to fetch.
    if (ahrefi.isEmpty())
        return;
    const QString address = ahrefi.last();
    const QUrl url(address, QUrl::TolerantMode);
    // data: addresses are decoded in place. One that is not an image source adds no picture but is
    // still removed.
    if (parserToolsIsDataUrl(url)) {
        if (WebRules::isImageSource(url))
            pixmaps.append(QPixmap::fromImage(WebRules::decodeDataUrl(address)));
        ahrefi.removeLast();
        return;
    }
    // A local manager, so the reply is handled here and never reaches imageManager's finished
    // handler.
    QNetworkAccessManager manager;
    QNetworkReply *reply = WebRules::get(&manager, url);
    if (!reply) {
        qCDebug(lcWebImport) << "appendToAhrefpx: address refused";
        ahrefi.removeLast();
        return;
    }
    WebRules::limitBody(reply, WebLimits::pictureBytes);
    pixReply = reply;
    // alive turns null if this object is destroyed while the nested loop runs; then only the reply
    // is cleaned up and no member is touched.
    QPointer<CParserTools> alive(this);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The wait ends when the reply finishes or after WebLimits::imageWaitMs, whichever comes
    // first. A reply that has already finished skips the loop.
    timer.start(WebLimits::imageWaitMs);
    if (!reply->isFinished())
        loop.exec();
    if (!alive) {
        reply->abort();
        delete reply;
        return;
    }
    // An unfinished reply here means the timer ran out, so no picture is appended.
    if (reply->isFinished()) {
        const QByteArray body = WebRules::replyBody(reply);
        const QString fault = WebRules::replyFault(reply, body);
        if (fault.isEmpty()) {
            // Bytes that do not decode still give their (null) picture.
            pixmaps.append(QPixmap::fromImage(WebRules::decodeImage(body)));
        } else {
            qCDebug(lcWebImport).noquote() << "appendToAhrefpx:" << fault;
        }
    } else {
        qCDebug(lcWebImport) << "appendToAhrefpx: timed out" << WebRules::logAddress(url);
    }
    reply->abort();
    // pixReply is cleared before the delete so that the destructor and later calls never abort a
    // freed reply.
    pixReply = nullptr;
    delete reply;
    // The address is consumed whether or not a picture came; a nested call
    // may have consumed it already.
    if (!ahrefi.isEmpty() && ahrefi.last() == address)
        ahrefi.removeLast();
}

// The element accessors below only log the call and return an empty text or 0, so scripts that use
// them get no element data.
QString CParserTools::getWebTagName()
{
    qCDebug(lcWebImport) << "qt5 not support CParserTools::getWebTagName() ";
    return QString();
}

QString CParserTools::getAttribute(const QString &, int)
{
    qCDebug(lcWebImport) << "qt5 not support ";
    return QString();
}

QString CParserTools::getPlainText(int)
{
    // No page is attached to the tools.
    qCDebug(lcWebImport) << "qt5 not support CParserTools::getPlainText(int mode)";
    return QString();
}

int CParserTools::elementIsNull(int)
{
    qCDebug(lcWebImport) << "qt5 not support CParserTools::elementIsNull(int level)";
    return 0;
}

QString CParserTools::getPWebTagName(int)
{
    qCDebug(lcWebImport) << "qt5 not support CParserTools::getPWebTagName(int level)";
    return QString();
}

QString CParserTools::getPAttribute(const QString &, int)
{
    qCDebug(lcWebImport) << "qt5 not support CParserTools::getPAttribute(QString tag, int level)";
    return QString();
}

bool CParserTools::isAddVal(const QString &key, const QString &val, int CaseSensitivity)
{
    // operator[] inserts an empty list for an unknown key, so a missing key gives false.
    // CaseSensitivity 0 compares ignoring case; any other value compares exactly.
    const QStringList &list = checkValues[key];
    return list.contains(val, CaseSensitivity ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void CParserTools::addCheckVal(const QString &key, const QString &val)
{
    // Duplicates are kept, since isAddVal only tests membership.
    checkValues[key].append(val);
}

int CParserTools::indexOf(const QString &str, const QString &val, int m)
{
    // m picks the start: 0 searches from index 0 and any other value from index 1. For example,
    // indexOf("abc", "a", 1) gives -1.
    return str.indexOf(val, m == 0 ? 0 : 1, Qt::CaseSensitive);
}

QString CParserTools::truncate(QString str, int pos)
{
    str.truncate(pos);
    return str;
}

int CParserTools::strSize(const QString &str)
{
    return str.size();
}

QString CParserTools::strAt(const QString &str, int i)
{
    // An index out of range gives an empty text.
    if (i < 0 || i >= str.size())
        return QString();
    return QString(str.at(i));
}

QString CParserTools::simplified(const QString &str)
{
    return str.simplified();
}

int CParserTools::startsWith(const QString &str, const QString &with)
{
    // Case is ignored, and the result is 1 or 0 for the script.
    return str.startsWith(with, Qt::CaseInsensitive) ? 1 : 0;
}

int CParserTools::endsWith(const QString &str, const QString &with)
{
    return str.endsWith(with, Qt::CaseInsensitive) ? 1 : 0;
}

int CParserTools::splitSize(const QString &val, const QString &str, int mode)
{
    // The separator is the first argument here. Only mode 0 (keep empty parts) and mode 1 (skip
    // them) are accepted; others give 0. Splitting "a,,b" at "," gives 3 in mode 0 and 2 in mode
    // 1.
    if (mode != 0 && mode != 1)
        return 0;
    return str.split(val, mode == 0 ? Qt::KeepEmptyParts : Qt::SkipEmptyParts, Qt::CaseSensitive)
        .size();
}

QString CParserTools::splitAt(const QString &str, const QString &val, int i, int mode)
{
    if (mode != 0 && mode != 1)
        return QString();
    const QStringList parts
        = str.split(val, mode == 0 ? Qt::KeepEmptyParts : Qt::SkipEmptyParts, Qt::CaseSensitive);
    // An index past the parts gives an empty text.
    if (i < 0 || i >= parts.size())
        return QString();
    return parts.at(i);
}

QString CParserTools::replace(QString str, const QString &before, const QString &after)
{
    // Matching ignores case: replace("Abc", "a", "x") gives "xbc".
    return str.replace(before, after, Qt::CaseInsensitive);
}

int CParserTools::chrIsDigit(const QString &str)
{
    if (str.isEmpty())
        return 0;
    // isDigit is the Unicode category Nd, ASCII digits included.
    return str.at(0).isDigit() ? 1 : 0;
}

QString CParserTools::strLower(const QString &str)
{
    return str.toLower();
}

QString CParserTools::strLeft(const QString &str, int val)
{
    return str.left(val);
}

QString CParserTools::strRight(const QString &str, int val)
{
    return str.right(val);
}

QString CParserTools::strChop(QString str, int val)
{
    str.chop(val);
    return str;
}

QString CParserTools::strNumOnly(QString str)
{
    // Keeps only ASCII digits, commas and points: "$1,234.50 USD" gives "1,234.50". The expression
    // is built once.
    static const QRegularExpression notNumber(QStringLiteral("[^0-9,.]"));
    return str.remove(notNumber);
}

QString CParserTools::strMid(const QString &str, int i, int len)
{
    return str.mid(i, len);
}

bool CParserTools::strContains(const QString &str, const QString &val, int CaseSensitivity)
{
    // 1 ignores case, and any other value, 0 included, compares exactly; in isAddVal it is nonzero
    // that means exact.
    return str.contains(val, CaseSensitivity == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

void CParserTools::strSave(int num, const QString &str)
{
    // insert replaces a text already saved under num.
    savedStrings.insert(num, str);
}

QString CParserTools::strGet(int num)
{
    // take removes the entry, so each saved text can be read once; an unknown number gives an
    // empty text.
    return savedStrings.take(num);
}

void CParserTools::outDebug(const QString &str)
{
    // A piece's own text: written only when the category is switched on.
    qCDebug(lcWebImport).noquote() << str;
}

void CParserTools::outDebug(int number)
{
    qCDebug(lcWebImport).noquote() << QString::number(number);
}

void CParserTools::getImg(const QString &url)
{
    requestImage(imageManager, url, "getImg");
}

void CParserTools::getImg2(const QString &url)
{
    requestImage(imageManager2, url, "getImg2");
}

void CParserTools::requestImage(QNetworkAccessManager *manager, const QString &url,
                                const char *method)
{
    // The request is counted before any answer can arrive. Each path below ends in one
    // imageAnswered call, either through the manager's finished signal or through a queued call.
    ++pendingImages;
    // The address is percent-decoded first and then parsed in strict mode.
    const QString decoded = QUrl::fromPercentEncoding(url.toUtf8());
    const QUrl address(decoded, QUrl::StrictMode);
    // Answers that need no request come after the calling piece has made
    // its other requests, as a reply would.
    if (parserToolsIsDataUrl(address)) {
        const QImage image
            = WebRules::isImageSource(address) ? WebRules::decodeDataUrl(decoded) : QImage();
        // A zero-delay timer queues the answer, so it never arrives inside this call.
        QTimer::singleShot(0, this, [this, image] { imageAnswered(image); });
        return;
    }
    QNetworkReply *reply = WebRules::get(manager, address);
    if (!reply) {
        qCDebug(lcWebImport) << method << "address refused";
        QTimer::singleShot(0, this, [this] { imageAnswered(QImage()); });
        return;
    }
    WebRules::limitBody(reply, WebLimits::pictureBytes);
    // A reply that never comes is aborted at the limit; it then finishes
    // and counts as answered.
    auto *timer = new QTimer(reply);
    // The timer is a child of the reply and is deleted with it.
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, method] {
        qCDebug(lcWebImport) << method << "timed out";
        reply->abort();
    });
    timer->start(WebLimits::downloadWaitMs);
}

void CParserTools::imreplyFinished(QNetworkReply *reply)
{
    if (!reply)
        return;
    // deleteLater keeps the reply valid while its body is read below.
    reply->deleteLater();
    const QByteArray body = WebRules::replyBody(reply);
    // A failed or undecodable reply gives a null image, which still counts as an answer.
    imageAnswered(WebRules::decodeImage(body));
}

void CParserTools::imreplyFinished2(QNetworkReply *reply)
{
    imreplyFinished(reply);
}

void CParserTools::imageAnswered(const QImage &image)
{
    // Null images are not kept, but they still count down the pending requests.
    if (!image.isNull())
        itemResult.images.append(image);
    // An answer that arrives with nothing pending adds its image but never signals.
    if (pendingImages <= 0)
        return;
    --pendingImages;
    if (pendingImages > 0)
        return;
    // Inside a running piece the signal is held until runPiece sees the outermost piece end.
    if (m_piecesRunning > 0)
        m_answeredInPiece = true;
    else
        emit loadedImage();
}

// --- item value setters -------------------------------------------------------

void CParserTools::storeValue(const QString &name, const QString &value)
{
    // A later value under the same name replaces the earlier one.
    itemResult.values.insert(name, value);
}

// "7" is stored as "5". "4.5" does not parse as an integer, so toInt gives 0 and the text is
// stored as given.
void CParserTools::setRating(const QString &rating)
{
    // A whole number above five is five; any other text is kept as given.
    storeValue(QStringLiteral("Rating"), rating.toInt() >= 6 ? QStringLiteral("5") : rating);
}

void CParserTools::setAddAuthor(const QString &author, bool checkAdd)
{
    const QString authorsKey = QStringLiteral("Author");
    // With checkAdd, an author already noted under the Author key, compared ignoring case, is
    // skipped.
    if (checkAdd && isAddVal(authorsKey, author, 0))
        return;
    QString name = author;
    // Commas are removed so that getFields can split the joined list back at ", "; "Doe, John"
    // becomes "Doe John".
    name.remove(QLatin1Char(','));
    QString &authors = itemResult.values[QStringLiteral("Authors")];
    if (!authors.isEmpty())
        authors += QStringLiteral(", ");
    authors += name;
    addCheckVal(authorsKey, name);
}

// Each setter below stores its text under a fixed output name, and getFields matches these names
// against entry.name. Some names differ from the method name, such as Language, ISBN / ID and
// Composition.
void CParserTools::setInputTitle(const QString &value)
{
    storeValue(QStringLiteral("Input Title"), value);
}

void CParserTools::setInputCode(const QString &value)
{
    storeValue(QStringLiteral("Input Code"), value);
}

void CParserTools::setTitle(const QString &value)
{
    storeValue(QStringLiteral("Title"), value);
}

void CParserTools::setFormat(const QString &value)
{
    storeValue(QStringLiteral("Format"), value);
}

void CParserTools::setPages(const QString &value)
{
    storeValue(QStringLiteral("Pages"), value);
}

void CParserTools::setPublisher(const QString &value)
{
    storeValue(QStringLiteral("Publisher"), value);
}

void CParserTools::setEdition(const QString &value)
{
    storeValue(QStringLiteral("Edition"), value);
}

void CParserTools::setYear(const QString &value)
{
    storeValue(QStringLiteral("Year"), value);
}

void CParserTools::setDate(const QString &value)
{
    storeValue(QStringLiteral("Date"), value);
}

void CParserTools::setLang(const QString &value)
{
    storeValue(QStringLiteral("Language"), value);
}

void CParserTools::setIsbn(const QString &value)
{
    storeValue(QStringLiteral("ISBN / ID"), value);
}

void CParserTools::setDescr(const QString &value)
{
    storeValue(QStringLiteral("Description"), value);
}

void CParserTools::setPrice(const QString &value)
{
    storeValue(QStringLiteral("Price"), value);
}

void CParserTools::setCountry(const QString &value)
{
    storeValue(QStringLiteral("Country"), value);
}

void CParserTools::setWeight(const QString &value)
{
    storeValue(QStringLiteral("Weight"), value);
}

void CParserTools::setSize(const QString &value)
{
    storeValue(QStringLiteral("Size"), value);
}

void CParserTools::setCode(const QString &value)
{
    storeValue(QStringLiteral("Code"), value);
}

void CParserTools::setSeries(const QString &value)
{
    storeValue(QStringLiteral("Series"), value);
}

void CParserTools::setPerforations(const QString &value)
{
    storeValue(QStringLiteral("Perforations"), value);
}

void CParserTools::setDenomination(const QString &value)
{
    storeValue(QStringLiteral("Denomination"), value);
}

void CParserTools::setColor(const QString &value)
{
    storeValue(QStringLiteral("Color"), value);
}

void CParserTools::setEmission(const QString &value)
{
    storeValue(QStringLiteral("Emission"), value);
}

void CParserTools::setPrinting(const QString &value)
{
    storeValue(QStringLiteral("Printing"), value);
}

void CParserTools::setPrintRun(const QString &value)
{
    storeValue(QStringLiteral("Print run"), value);
}

void CParserTools::setFaceValue(const QString &value)
{
    storeValue(QStringLiteral("Face value"), value);
}

void CParserTools::setThemes(const QString &value)
{
    storeValue(QStringLiteral("Themes"), value);
}

void CParserTools::setIssuedOn(const QString &value)
{
    storeValue(QStringLiteral("Issued on"), value);
}

void CParserTools::setLastIssueDate(const QString &value)
{
    storeValue(QStringLiteral("Last issue date"), value);
}

void CParserTools::setDistribution(const QString &value)
{
    storeValue(QStringLiteral("Distribution"), value);
}

void CParserTools::setCompositions(const QString &value)
{
    storeValue(QStringLiteral("Composition"), value);
}

void CParserTools::setMintage(const QString &value)
{
    storeValue(QStringLiteral("Mintage"), value);
}

void CParserTools::setEdgeVariety(const QString &value)
{
    storeValue(QStringLiteral("Edge Variety"), value);
}

void CParserTools::setCompositionDetails(const QString &value)
{
    storeValue(QStringLiteral("Composition Details"), value);
}

void CParserTools::setVariants(const QString &value)
{
    storeValue(QStringLiteral("Variants"), value);
}

void CParserTools::setUsage(const QString &value)
{
    storeValue(QStringLiteral("Usage"), value);
}

void CParserTools::setParts(const QString &value)
{
    storeValue(QStringLiteral("Parts"), value);
}

void CParserTools::setMinifigures(const QString &value)
{
    storeValue(QStringLiteral("Minifigures"), value);
}

void CParserTools::setCompany(const QString &value)
{
    storeValue(QStringLiteral("Company"), value);
}

void CParserTools::setManufacturer(const QString &value)
{
    storeValue(QStringLiteral("Manufacturer"), value);
}

void CParserTools::setLocation(const QString &value)
{
    storeValue(QStringLiteral("Location"), value);
}

void CParserTools::setArtist(const QString &value)
{
    storeValue(QStringLiteral("Artist"), value);
}

void CParserTools::setSubtype(const QString &value)
{
    storeValue(QStringLiteral("Subtype"), value);
}

void CParserTools::setType(const QString &value)
{
    storeValue(QStringLiteral("Type"), value);
}

void CParserTools::setRarity(const QString &value)
{
    storeValue(QStringLiteral("Rarity"), value);
}

void CParserTools::setSet(const QString &value)
{
    storeValue(QStringLiteral("Set"), value);
}

void CParserTools::setGame(const QString &value)
{
    storeValue(QStringLiteral("Game"), value);
}

void CParserTools::setNumber(const QString &value)
{
    storeValue(QStringLiteral("Number"), value);
}

void CParserTools::setSubject(const QString &value)
{
    storeValue(QStringLiteral("Subject"), value);
}

void CParserTools::setBrand(const QString &value)
{
    storeValue(QStringLiteral("Brand"), value);
}

void CParserTools::setBeverage(const QString &value)
{
    storeValue(QStringLiteral("Beverage"), value);
}

void CParserTools::setUse(const QString &value)
{
    storeValue(QStringLiteral("Use"), value);
}

void CParserTools::setProductLine(const QString &value)
{
    storeValue(QStringLiteral("Product Line"), value);
}

// --- building a record --------------------------------------------------------

void CParserTools::getFields(const QString &selection)
{
    // Without a database there is nothing to build; the gathered values are dropped so the next
    // item starts clean, and newRecord is not set.
    if (!dataFile) {
        itemResult = parserResult();
        return;
    }
    // Offered outputs are read again only for a new selection text, and that also invalidates the
    // prepared entries.
    if (!m_offeredRead || m_offeredSelection != selection) {
        const QString localData = dataFile->settings ? dataFile->settings->getLocalDataPath()
                                                     : CAppSettings().getLocalDataPath();
        m_offered = ParserMapping::offeredOutputs(selection, localData);
        m_offeredSelection = selection;
        m_offeredRead = true;
        m_prepared.valid = false;
    }
    QMap<QString, QString> &props = dataFile->doc.props;
    const QVector<CDataFile::sdtype> &header = dataFile->doc.docHeader;
    const QString mappingKey = ParserMapping::mappingKey(false);
    const QString stored = props.value(mappingKey);
    // The same stored text, selection and fields give the same entries.
    bool same = m_prepared.valid && m_prepared.stored == stored && m_prepared.selection == selection
        && m_prepared.fields.size() == header.size();
    // Field ids and types are compared in order, so a renamed, retyped or reordered field forces
    // new entries.
    for (int i = 0; same && i < header.size(); ++i)
        same = m_prepared.fields.at(i).first == header.at(i).id
            && m_prepared.fields.at(i).second == header.at(i).type;
    if (!same) {
        m_prepared.entries = ParserMapping::prepare(props, selection, false, m_offered);
        // written is the normalised mapping text; comparing it with the stored text below avoids
        // rewriting props when nothing changed.
        m_prepared.written
            = ParserMapping::writeMapping(ParserMapping::normalised(m_prepared.entries, dataFile));
        m_prepared.stored = stored;
        m_prepared.selection = selection;
        m_prepared.fields.clear();
        for (const CDataFile::sdtype &definition : header)
            m_prepared.fields.append({ definition.id, definition.type });
        m_prepared.valid = true;
    }
    const QList<parserField> &entries = m_prepared.entries;
    // The stored mapping follows the database, as closing the settings does.
    if (stored != m_prepared.written || !props.contains(mappingKey))
        props.insert(mappingKey, m_prepared.written);

    // The first Image List field an entry names gets none of the template
    // record's pictures: its list is replaced by the item's.
    int replacedImages = -1;
    // The scan stops at the first Image List field that an entry names. With fields [Title, Cover,
    // Back], where Cover and Back are Image Lists and only Back is named, replacedImages is 2.
    for (int i = 0; i < header.size() && replacedImages < 0; ++i) {
        if (header.at(i).type != CDataFile::TypeImageList)
            continue;
        for (const parserField &entry : entries) {
            if (entry.idName == header.at(i).id) {
                replacedImages = i;
                break;
            }
        }
    }

    // newRecord keeps the record for the caller; getFields itself never adds it to the record
    // list.
    auto *record = new CDataFile::slinedata;
    newRecord = record;
    dataFile->construcDataLine(record);
    // Without a template record, the new record keeps what construcDataLine gave it.
    if (dataFile->doc.defLine)
        dataFile->copyDataLine(dataFile->doc.defLine, record, nullptr, replacedImages);

    for (int i = 0; i < header.size(); ++i) {
        const QString id = header.at(i).id;
        const int type = header.at(i).type;
        // The item's pictures as stored for this field, once per record.
        QList<idNameImg> storedImages;
        // Reset for each field, so every Image List field stores its own copies of the pictures.
        bool imagesStored = false;
        for (const parserField &entry : entries) {
            if (entry.idName != id)
                continue;
            const QString value = itemResult.values.value(entry.name);
            if (type == CDataFile::TypeImageList) {
                // Every entry naming the field replaces its list with the
                // item's pictures, so several entries list them once. They
                // are stored on the first entry only: a second copy would be
                // files that no record names.
                record->clearListIdNameImg(i, id);
                // Without storage the list stays cleared and no pictures are added.
                if (!dataFile->storage)
                    continue;
                if (!imagesStored) {
                    for (const QImage &image : qAsConst(itemResult.images))
                        storedImages.append(dataFile->storage->addImage(&image, QString()));
                    imagesStored = true;
                }
                for (const idNameImg &image : qAsConst(storedImages))
                    record->appendListIdNameImg(i, image, id);
                continue;
            }
            // An empty value leaves the template's value in place for fields that are not picture
            // lists.
            if (value.isEmpty())
                continue;
            static const QRegularExpression notNumber(QStringLiteral("[^0-9,.]"));
            switch (type) {
            case CDataFile::TypeNumber:
                // Everything but digits, commas and points is removed first: "1 234,5 kg" reaches
                // the lenient parser as "1234,5".
                record->setDoubleValue(i, lenientSeparatedNumber(QString(value).remove(notNumber)),
                                       id);
                break;
            case CDataFile::TypeInteger: {
                const QString digits = QString(value).remove(notNumber);
                bool ok = false;
                // toInt fails on any separator, so "1,000" goes to the lenient parser. A whole
                // result no greater than INT_MAX is kept.
                int number = digits.toInt(&ok);
                if (!ok) {
                    // Only a whole number counts; "12.5" stays 0.
                    const double read = lenientSeparatedNumber(digits, &ok);
                    number = ok && read == std::floor(read) && read <= INT_MAX ? int(read) : 0;
                }
                record->setIntValue(i, number, CDataFile::TypeInteger, id);
                break;
            }
            case CDataFile::TypeDate: {
                // A four-character value is taken as a year: "1999" becomes 1999-01-01 and is
                // packed as 1999*65536 + 1*256 + 1 = 131006721. Invalid dates store 0.
                const QString text = value.size() == 4 ? value + QStringLiteral("-01-01") : value;
                const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
                record->setDateIntValue(
                    i, date.isValid() ? date.year() * 65536 + date.month() * 256 + date.day() : 0,
                    id);
                break;
            }
            case CDataFile::TypeString:
            case CDataFile::TypeText:
                record->setStringValue(i, value, CDataFile::EntryTypes(type), id);
                break;
            case CDataFile::TypeCategory:
                record->setCategoryStringValue(i, value, id);
                break;
            case CDataFile::TypeRating:
                // The double is truncated toward zero: "4.7" becomes 4.
                record->setRatingIntValue(i, int(value.toDouble()), id);
                break;
            case CDataFile::TypeAuthors:
                // Split at ", ", the separator setAddAuthor joins names with.
                record->setListStringValue(i, value.split(QStringLiteral(", "), Qt::KeepEmptyParts),
                                           id);
                break;
            default:
                // Fixed Category, Tags, Icon, Formula, Location and Time keep
                // the template record's values.
                break;
            }
        }
    }
    // itemResult, images included, is cleared after each record, ready for the next item.
    itemResult = parserResult();
}
