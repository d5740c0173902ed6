/*
 * Builds the click script that the page keeps in its script collection, and turns the script's
 * reports into signals or link openings; the reports arrive over a web channel at a ClickReport
 * object. setTheHtml installs the script for the current flags and then loads the HTML, while load
 * and setUrl take the script out. The script queues messages until the channel is up, binds
 * picture handlers once the document is ready, and binds them again after the document stops
 * changing. parseReport sorts each message by its leading keyword, and htmlSetted asks the preview
 * view for a new size after each HTML load.
 */
#include "myqwebenginepage.h"

#include "cpreviewview.h"
#include "knpaths.h"
#include "linkopener.h"
#include "weblog.h"
#include "webrules.h"

#include <QFile>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// The name under which the report object sits on the channel.
const char kReportObject[] = "knClicks";
// The report with which the script says it has bound its handlers.
const char kBoundReport[] = "KnBound";
// The click script's name in the page's script collection.
const char kScriptName[] = "knClickScript";

// Returns an empty string when the file cannot be opened; bytes from the first NUL on are dropped,
// and the rest is read as UTF-8.
QString readUpToNul(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

// Qt's own client of the web channel, from the channel module's resources.
const QString &webChannelClient()
{
    // Read once per process on first use; every injection script starts with this text.
    static const QString text = readUpToNul(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return text;
}

// The body of theClick, in which this is the clicked picture.
QString clickBody(int mode)
{
    switch (mode) {
    // Fetches the src as a blob and reports it as a data: URL once the FileReader is done; the
    // report is sent only from the request's load handler.
    case 0:
        return QStringLiteral("var el = this; toDataUrl(knAttr(el, 'src'), function (data) {"
                              " knSend('ClckImgSrcdomain ' + knOrigin() + ' ClckImgSrc ' + data);"
                              " });");
    case 1:
        return QStringLiteral(
            "knSend('ClckImgSrcdomain ' + knOrigin() + ' ClckImgSrc ' + knAttr(this, 'src'));");
    // Leaves the host field empty and puts the origin directly before data-srcFull, so parseReport
    // reads an empty host.
    case 2:
        return QStringLiteral(
            "knSend('ClckImgSrcdomain ClckImgSrc ' + knOrigin() + knAttr(this, 'data-srcFull'));");
    // Any other mode gives an empty body, so clicks report nothing.
    default:
        return QString();
    }
}

QString jsString(const QString &text)
{
    // Wraps text in a single-quoted JavaScript string; backslashes are doubled before quotes are
    // escaped, so the added backslashes are not doubled again: a'b becomes 'a\'b'.
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

QString preparedJQueryScript()
{
    const QString jquery
        = readUpToNul(KnPaths::resourceFolder() + QStringLiteral("/jquery/jquery-3.1.0.min.js"));
    // The qt object of the application's world carries the channel's
    // transport: add jQuery to it instead of replacing it.
    return jquery
        + QStringLiteral("\n(window.qt = window.qt || {}).jQuery = jQuery.noConflict(true);\n\n");
}

MyQWebEnginePage::MyQWebEnginePage(QObject *parent)
    : CWebPage(parent)
    , m_imageSelector(QStringLiteral("img"))
{
    // The report object and the channel are children of the page and are destroyed with it.
    auto *report = new ClickReport(this);
    connect(report, &ClickReport::reported, this, &MyQWebEnginePage::parseReport);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QLatin1String(kReportObject), report);
    // The channel is set in the application world, the same world the click script is given.
    setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
}

void MyQWebEnginePage::setTheHtml(const QString &html, const QUrl &baseUrl)
{
    // Installed before the load starts, so the script is in the collection when this document
    // becomes ready; it is rebuilt if the flags have changed since the last call.
    setClickScript(true);
    QWebEnginePage::setHtml(html, baseUrl);
    // Each call adds a connection; htmlSetted removes all of them at the first loadFinished, so
    // several quick calls produce one size request.
    m_pendingLoads.append(connect(this, &QWebEnginePage::loadFinished, this,
                                  qOverload<bool>(&MyQWebEnginePage::htmlSetted)));
}

void MyQWebEnginePage::load(const QUrl &url)
{
    qCDebug(lcWeb).noquote() << "page load" << WebRules::logAddress(url);
    // Removing the click script means documents loaded from an address get no handlers.
    setClickScript(false);
    QWebEnginePage::load(url);
}

void MyQWebEnginePage::setUrl(const QUrl &url)
{
    qCDebug(lcWeb).noquote() << "page setUrl" << WebRules::logAddress(url);
    setClickScript(false);
    QWebEnginePage::setUrl(url);
}

void MyQWebEnginePage::setClickScript(bool on)
{
    // The script stays in the page's collection, compiled by the engine once
    // and run as each document is ready, instead of being sent and compiled
    // again after every load. It is replaced only when the flags change it.
    QWebEngineScriptCollection &collection = scripts();
    // Off compares as an empty text, so turning it off twice does nothing.
    const QString source = on ? injectionScript() : QString();
    if (source == m_installedScript)
        return;
    // Every script with this name is removed, so a single copy remains after the insert.
    const QList<QWebEngineScript> old = collection.findScripts(QLatin1String(kScriptName));
    for (const QWebEngineScript &script : old)
        collection.remove(script);
    m_installedScript = source;
    if (!on)
        return;
    QWebEngineScript script;
    script.setName(QLatin1String(kScriptName));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    // Main frame only; frames inside the document get no handlers.
    script.setRunsOnSubFrames(false);
    script.setSourceCode(source);
    collection.insert(script);
}

void MyQWebEnginePage::setParent(CPreviewView *view)
{
    m_view = view;
}

void MyQWebEnginePage::setLinkContext(const QString &ownFolder, UserPrompts *prompts)
{
    m_linkFolder = ownFolder;
    m_prompts = prompts;
}

void MyQWebEnginePage::htmlSetted(bool)
{
    htmlSetted();
}

void MyQWebEnginePage::htmlSetted()
{
    // All pending connections are dropped, so later loads such as a plain setUrl trigger no size
    // update.
    for (const QMetaObject::Connection &connection : qAsConst(m_pendingLoads))
        disconnect(connection);
    m_pendingLoads.clear();
    // m_view is a QPointer, so a destroyed view reads as null; the value check skips a view whose
    // constructor has not finished.
    if (m_view && m_view->getCPreviewViewInited())
        emit m_view->pleaseUpdateMySize();
}

QString MyQWebEnginePage::injectionScript() const
{
    // Plain DOM calls: the script runs with every document, and a library
    // run with it would be compiled and run again for each one.
    const QString selector = jsString(m_imageSelector);
    // The channel client comes first because the rest of the script creates a QWebChannel from it.
    QString script = webChannelClient();
    // Messages sent before the channel callback sets knReporter wait in knPending and are flushed
    // in order once it does.
    script += QStringLiteral("\n(function () {\n"
                             "var knPending = [];\n"
                             "var knReporter = null;\n"
                             "function knSend(m) { if (knReporter) knReporter.report(String(m));"
                             " else knPending.push(String(m)); }\n"
                             "if (typeof QWebChannel !== 'undefined' && qt.webChannelTransport) {\n"
                             "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
                             "    knReporter = channel.objects.");
    script += QLatin1String(kReportObject);
    // knAttr turns a missing attribute into undefined, which string concatenation then shows as
    // text; knOrigin joins protocol, host name and port, and leaves the port part out when the
    // port is empty.
    script += QStringLiteral(
        ";\n"
        "    while (knPending.length) knReporter.report(knPending.shift());\n"
        "  });\n"
        "}\n"
        "function knAttr(el, name) { var v = el.getAttribute(name);"
        " return v === null ? undefined : v; }\n"
        "function knOrigin() { return location.protocol + '//' + location.hostname"
        " + (location.port ? ':' + location.port : ''); }\n"
        "function toDataUrl(url, callback) {\n"
        "  var xhr = new XMLHttpRequest();\n"
        "  xhr.onload = function () { var reader = new FileReader();\n"
        "    reader.onloadend = function () { callback(reader.result); };\n"
        "    reader.readAsDataURL(xhr.response); };\n"
        "  xhr.open('GET', url); xhr.responseType = 'blob'; xhr.send();\n"
        "}\n"
        "function theClick() { ");
    // The mode in effect now is written into the text, so a later setReturn_mode changes nothing
    // until the script is built again.
    script += clickBody(m_returnMode);
    script += QStringLiteral(" }\n");
    // A clicked link is reported as a ClickLink message, and its own navigation is cancelled.
    if (openLinkInDefaultBrowser)
        script += QStringLiteral("function linkClick(e) { knSend('ClickLink ' + knAttr(this, 'href'));"
                                 " e.preventDefault(); e.stopPropagation(); return false; }\n");
    // The selector is quoted by jsString. Because the same function object is used, removing
    // before adding keeps one listener per element however often knBind runs; each bind ends with
    // the bound report.
    script += QStringLiteral("function knBind() {\n"
                             "  var list = document.querySelectorAll(")
        + selector
        + QStringLiteral(");\n"
                         "  for (var i = 0; i < list.length; ++i) {\n"
                         "    list[i].removeEventListener('dblclick', theClick);\n"
                         "    list[i].removeEventListener('contextmenu', theClick);\n"
                         "    list[i].addEventListener('dblclick', theClick);\n"
                         "    list[i].addEventListener('contextmenu', theClick);\n"
                         "  }\n"
                         "  knSend('")
        + QLatin1String(kBoundReport)
        + QStringLiteral("');\n}\n"
                         "function knReady() {\n"
                         "  knBind();\n");
    if (openLinkInDefaultBrowser)
        script += QStringLiteral(
            "  var links = document.querySelectorAll('a[href]');\n"
            "  for (var i = 0; i < links.length; ++i) links[i].addEventListener('click', linkClick);\n");
    // Blocks the page's context menu document-wide; every change restarts a 100 ms timer, so
    // knBind runs once, 100 ms after the last change of a burst.
    script += QStringLiteral(
        "  document.addEventListener('contextmenu', function (e) { e.preventDefault(); });\n"
        "  var knTimer = null;\n"
        "  new MutationObserver(function () { clearTimeout(knTimer);"
        " knTimer = setTimeout(knBind, 100); })\n"
        "    .observe(document.body || document.documentElement,"
        " { childList: true, subtree: true, attributes: true, characterData: true });\n"
        "}\n"
        "if (document.readyState === 'loading')"
        " document.addEventListener('DOMContentLoaded', knReady);\n"
        "else knReady();\n"
        "})();\n");
    return script;
}

void MyQWebEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &,
                                                int lineNumber, const QString &)
{
    // A page's own messages travel no further; their text may be anything.
    qCDebug(lcWeb) << "page console message, line" << lineNumber;
}

void MyQWebEnginePage::parseReport(const QString &message)
{
    // The bound report carries no data and only raises the signal.
    if (message == QLatin1String(kBoundReport)) {
        emit clickHandlersBound();
        return;
    }
    // ClickLink has 9 characters, so mid(10) also skips the space; the message is ignored when
    // link reporting is off.
    if (openLinkInDefaultBrowser && message.left(9) == QLatin1String("ClickLink")) {
        const QUrl url(message.mid(10), QUrl::TolerantMode);
        qCDebug(lcWeb).noquote() << "link clicked" << WebRules::logAddress(url);
        LinkOpener::openLink(url, m_linkFolder, m_prompts);
        return;
    }
    if (!message.startsWith(QLatin1String("ClckImgSrcdomain")))
        return;
    // ClckImgSrcdomain has 16 characters; rest keeps the space that follows it.
    const QString rest = message.mid(16);
    // Mode 1 example: rest " O ClckImgSrc S" gives p 3, host O and src S; in mode 2 rest "
    // ClckImgSrc OS" gives p 1 and an empty host. A missing separator (-1) or one at 0 ends here.
    const int p = rest.indexOf(QLatin1String("ClckImgSrc"));
    if (p <= 0)
        return;
    const QString hostName = rest.left(p).trimmed();
    // ClckImgSrc has 10 characters.
    QString src = rest.mid(p + 10).trimmed();
    if (removeLocalhostFromSrc)
        src.remove(0, m_returnMode == 2 ? 7 : 17);
    qCDebug(lcWeb) << "image clicked, mode" << m_returnMode;
    emit imageClicked(hostName, src);
}
