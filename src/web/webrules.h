#pragma once

#include <QImage>
#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// The networking rules of the parser-script host and its companions, in one
// place: GET requests only, only to http and https addresses, with the
// browser's "User-Agent" and "Accept" headers; redirects are never followed
// by Qt (a Location followed by hand must pass isFetchable too); TLS errors
// are never ignored.
namespace WebRules {

// The fixed desktop-browser identification of the host's requests.
QString userAgent();
// The "Accept" header of the host's requests.
QString acceptHeader();

// True for http and https addresses with a host; every other scheme
// (file:, qrc:, ftp:, data:, ...) is refused before anything is sent.
bool isFetchable(const QUrl &url);
// True for what isFetchable allows and for data: URLs of pictures.
bool isImageSource(const QUrl &url);

// A GET request for url with the two headers, "Accept-Encoding: identity"
// (so no reply body is inflated behind the byte count) and redirects left to
// the caller.
QNetworkRequest request(const QUrl &url);
// Sends request(url) through manager; null (and a debug line) when url is
// not fetchable. The caller owns the reply.
QNetworkReply *get(QNetworkAccessManager *manager, const QUrl &url);

// Caps the body of reply at maxBytes, counted as the bytes arrive: once more
// have come the reply is aborted (it finishes at once) and replyFault names
// the limit. The network layer is let hold at most a megabyte more than
// maxBytes unread (a smaller read buffer the caller set stays), so it
// cannot run ahead of the count. A reply with a Content-Encoding (which request()
// asks not to get, and which Qt then leaves as it came) is aborted as soon
// as its headers show it. The reply must not have finished yet.
void limitBody(QNetworkReply *reply, qint64 maxBytes);
// The bounds of one request kind: its byte limit, its wait and how many
// redirects it follows (0: none, a redirect is an answer of its own). The
// redirects are followed one request per hop, each only to a fetchable
// address not visited before in the same request (and, from https, only to
// https); another one, or one past the count, ends the reply and
// replyFault names why.
struct Bounds
{
    qint64 maxBytes = 0;
    int waitMs = 0;
    int maxRedirects = 0;
};
// Sends request through manager with all three bounds in force and
// "Accept-Encoding: identity"; null when the address is not fetchable.
// replyFault names whichever bound ended the reply. The caller owns it.
QNetworkReply *getBounded(QNetworkAccessManager *manager, QNetworkRequest request,
                          const Bounds &bounds);
// True when the reply's body came with a Content-Encoding other than
// identity: it cannot be read.
bool isEncoded(const QNetworkReply *reply);
// True when limitBody aborted the reply.
bool passedLimit(QNetworkReply *reply);
// Ends reply when it has not finished within ms from now, however it is
// coming along (a reply that trickles is ended too): it is aborted (it
// finishes at once) and replyFault names the wait. Called again before that,
// the wait starts over from then (a transfer still moving may be given more
// time that way). No wait for ms <= 0.
void limitWait(QNetworkReply *reply, int ms);
// True when limitWait ended the reply.
bool waitEnded(QNetworkReply *reply);
// Why the reply was ended by the rules above (an encoded body, a body past
// its limit, a wait that ran out, a refused redirect); empty when none of them ended it.
QString limitFault(QNetworkReply *reply);

// The body of a finished reply; empty for one that was aborted (and so
// closed) without a warning from reading it.
QByteArray replyBody(QNetworkReply *reply);

// A reply body as the pieces read it: UTF-8 up to the first NUL byte.
QString replyText(const QByteArray &body);
// Why a finished reply cannot be used (an encoded body, a body past its
// byte limit, its wait over, a refused redirect, a network error, an HTTP
// status of 300 or more, a body shorter than its announced length), without
// the address; empty when it can.
QString replyFault(QNetworkReply *reply, const QByteArray &body);
// The same for a body that was read as it came (streamed to a file), of
// received bytes in all.
QString replyFault(QNetworkReply *reply, qint64 received);
// The picture in bytes, decoded only when its header claims at most
// WebLimits::picturePixels pixels; null otherwise.
QImage decodeImage(const QByteArray &bytes);

// The picture of a data: address (base64 or percent-encoded payload),
// decoded through decodeImage; null when it does not decode.
QImage decodeDataUrl(const QString &url);

// The address for the debug log: scheme, host, port and path only.
QString logAddress(const QUrl &url);

} // namespace WebRules

// The time limits of the web pages and parser scripts, in milliseconds.
// Each starts at its default; tests shorten them.
struct WebLimits
{
    // One run of a parser piece, in any of the parsers' engines (each in a
    // script helper).
    static constexpr int defaultPieceRunMs = 4000;
    static int pieceRunMs;
    // All piece runs of one XML reply together; the read ends as failed
    // when they are spent.
    static constexpr int defaultXmlReplyBudgetMs = 10000;
    static int xmlReplyBudgetMs;
    // The wait for one picture download (Script::getImagePixmap).
    static constexpr int defaultImageWaitMs = 5000;
    static int imageWaitMs;
    // The wait for one download of the detail members: an item page (each of
    // its two requests), a picture of a detail result, a rating page.
    static constexpr int defaultDownloadWaitMs = 30000;
    static int downloadWaitMs;
    // The wait for one item of a collection import, from its detail request
    // to its result.
    static constexpr int defaultImportItemWaitMs = 30000;
    static int importItemWaitMs;
    // The wait for the reply to a search or collection-list request.
    static constexpr int defaultListWaitMs = 30000;
    static int listWaitMs;

    // The whole time of a piece run from the program, what its calls take
    // (downloads, the pieces they run) and the pieces it runs included. Every
    // wait of the longest call a piece makes fits in it, with the piece's
    // own time: setFields reads the item page (two requests) and then up to
    // two pictures, each within downloadWaitMs, and runs the page piece. A
    // piece that calls for more (slow pages in a loop, pieces nested without
    // end) is stopped there.
    static constexpr int itemPageRequests = 2;
    static constexpr int detailPictures = 2;
    static constexpr int longestCallDownloads = itemPageRequests + detailPictures;
    // The calling piece and the page piece its call runs.
    static constexpr int longestCallPieceRuns = 2;
    static constexpr int wholeMs(int downloadWait, int pieceRun)
    {
        return longestCallDownloads * downloadWait + longestCallPieceRuns * pieceRun;
    }
    // From the waits in force: a test that shortens them shortens it alike.
    static int pieceWholeMs() { return wholeMs(downloadWaitMs, pieceRunMs); }

    // The most bytes of one reply body, by kind, counted as they arrive; a
    // reply past its limit is aborted and fails like any failed request.
    // An XML reply of a product search or detail.
    static constexpr qint64 defaultXmlReplyBytes = 8 * 1024 * 1024;
    static qint64 xmlReplyBytes;
    // A page or list: a collection list, an item's details, an item page, a
    // review page, a category's field list.
    static constexpr qint64 defaultPageReplyBytes = 16 * 1024 * 1024;
    static qint64 pageReplyBytes;
    // A picture.
    static constexpr qint64 defaultPictureBytes = 16 * 1024 * 1024;
    static qint64 pictureBytes;
    // A template file of the on-line gallery (a whole database).
    static constexpr qint64 defaultTemplateBytes = 64 * 1024 * 1024;
    static qint64 templateBytes;
    // The update server's reply to an update or announcement check.
    static constexpr qint64 defaultUpdateReplyBytes = 256 * 1024;
    static qint64 updateReplyBytes;
    // The parser index or the layouts index of the add-on server.
    static constexpr qint64 defaultAddOnIndexBytes = 1024 * 1024;
    static qint64 addOnIndexBytes;
    // A parser file of the add-on server.
    static constexpr qint64 defaultParserFileBytes = 16 * 1024 * 1024;
    static qint64 parserFileBytes;
    // A preview-layout file or one of its resource files.
    static constexpr qint64 defaultLayoutFileBytes = 16 * 1024 * 1024;
    static qint64 layoutFileBytes;
    // The installer image of a new version (streamed to a file).
    static constexpr qint64 defaultUpdateImageBytes = 1024LL * 1024 * 1024;
    static qint64 updateImageBytes;
    // Redirects an add-on or update request follows.
    static constexpr int defaultServiceRedirects = 5;
    static int serviceRedirects;
    // The most pixels a picture from a reply may claim to be decoded at all:
    // far below MaxDecodePixels, which is for the user's own pictures.
    static constexpr qint64 defaultPicturePixels = 16LL * 1024 * 1024;
    static qint64 picturePixels;

    // Back to the defaults.
    static void reset();
};

// The figure README gives for the default waits.
static_assert(WebLimits::wholeMs(WebLimits::defaultDownloadWaitMs, WebLimits::defaultPieceRunMs)
                  == 128000,
              "the whole time of a piece with the default waits");
