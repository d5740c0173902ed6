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

namespace {

// The name under which the report object sits on the channel.
const char kReportObject[] = "knClicks";
// The report with which the script says it has bound its handlers.
const char kBoundReport[] = "KnBound";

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
    static const QString text = readUpToNul(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return text;
}

QString clickBody(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("var el = this; toDataUrl($(el).attr('src'), function (data) {"
                              " knSend('ClckImgSrcdomain ' + knOrigin() + ' ClckImgSrc ' + data);"
                              " });");
    case 1:
        return QStringLiteral(
            "knSend('ClckImgSrcdomain ' + knOrigin() + ' ClckImgSrc ' + $(this).attr('src'));");
    case 2:
        return QStringLiteral(
            "knSend('ClckImgSrcdomain ClckImgSrc ' + knOrigin() + $(this).attr('data-srcFull'));");
    default:
        return QString();
    }
}

QString jsString(const QString &text)
{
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
    , m_preparedScript(preparedJQueryScript())
    , m_imageSelector(QStringLiteral("img"))
{
    auto *report = new ClickReport(this);
    connect(report, &ClickReport::reported, this, &MyQWebEnginePage::parseReport);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QLatin1String(kReportObject), report);
    setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
}

void MyQWebEnginePage::setTheHtml(const QString &html, const QUrl &baseUrl)
{
    QWebEnginePage::setHtml(html, baseUrl);
    m_pendingLoads.append(connect(this, &QWebEnginePage::loadFinished, this,
                                  qOverload<bool>(&MyQWebEnginePage::htmlSetted)));
}

void MyQWebEnginePage::load(const QUrl &url)
{
    qCDebug(lcWeb).noquote() << "page load" << WebRules::logAddress(url);
    QWebEnginePage::load(url);
}

void MyQWebEnginePage::setUrl(const QUrl &url)
{
    qCDebug(lcWeb).noquote() << "page setUrl" << WebRules::logAddress(url);
    QWebEnginePage::setUrl(url);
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
    for (const QMetaObject::Connection &connection : qAsConst(m_pendingLoads))
        disconnect(connection);
    m_pendingLoads.clear();
    if (m_view && m_view->getCPreviewViewInited())
        emit m_view->pleaseUpdateMySize();
    runJavaScript(injectionScript(), QWebEngineScript::ApplicationWorld);
}

QString MyQWebEnginePage::injectionScript() const
{
    const QString selector = jsString(m_imageSelector);
    QString script = m_preparedScript + webChannelClient();
    script += QStringLiteral("\n(function () {\n"
                             "var $ = qt.jQuery;\n"
                             "var knPending = [];\n"
                             "var knReporter = null;\n"
                             "function knSend(m) { if (knReporter) knReporter.report(String(m));"
                             " else knPending.push(String(m)); }\n"
                             "if (typeof QWebChannel !== 'undefined' && qt.webChannelTransport) {\n"
                             "  new QWebChannel(qt.webChannelTransport, function (channel) {\n"
                             "    knReporter = channel.objects.");
    script += QLatin1String(kReportObject);
    script += QStringLiteral(
        ";\n"
        "    while (knPending.length) knReporter.report(knPending.shift());\n"
        "  });\n"
        "}\n"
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
    script += clickBody(m_returnMode);
    script += QStringLiteral(" }\n");
    if (openLinkInDefaultBrowser)
        script += QStringLiteral("function linkClick() { knSend('ClickLink ' + "
                                 "$(this).attr('href')); return false; }\n");
    script += QStringLiteral("function knBind() {\n  $(") + selector
        + QStringLiteral(").off('dblclick', theClick).off('contextmenu', theClick)"
                         ".on('dblclick', theClick).on('contextmenu', theClick);\n  knSend('")
        + QLatin1String(kBoundReport)
        + QStringLiteral("');\n}\n"
                         "$(function () {\n"
                         "  knBind();\n");
    if (openLinkInDefaultBrowser)
        script += QStringLiteral("  $('a[href]').on('click', linkClick);\n");
    script += QStringLiteral(
        "  $(document).on('contextmenu', function (e) { e.preventDefault(); });\n"
        "  var knTimer = null;\n"
        "  new MutationObserver(function () { clearTimeout(knTimer);"
        " knTimer = setTimeout(knBind, 100); })\n"
        "    .observe(document.body || document.documentElement,"
        " { childList: true, subtree: true, attributes: true, characterData: true });\n"
        "});\n"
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
    if (message == QLatin1String(kBoundReport)) {
        emit clickHandlersBound();
        return;
    }
    if (openLinkInDefaultBrowser && message.left(9) == QLatin1String("ClickLink")) {
        const QUrl url(message.mid(10), QUrl::TolerantMode);
        qCDebug(lcWeb).noquote() << "link clicked" << WebRules::logAddress(url);
        LinkOpener::openLink(url, m_linkFolder, m_prompts);
        return;
    }
    if (!message.startsWith(QLatin1String("ClckImgSrcdomain")))
        return;
    const QString rest = message.mid(16);
    const int p = rest.indexOf(QLatin1String("ClckImgSrc"));
    if (p <= 0)
        return;
    const QString hostName = rest.left(p).trimmed();
    QString src = rest.mid(p + 10).trimmed();
    if (removeLocalhostFromSrc)
        src.remove(0, m_returnMode == 2 ? 7 : 17);
    qCDebug(lcWeb) << "image clicked, mode" << m_returnMode;
    emit imageClicked(hostName, src);
}
