#pragma once

#include "cpreviewview.h"
#include "cwebpage.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

class QWebChannel;
class UserPrompts;

// The object the click script reports to. It is registered on the page's web
// channel in the application's script world only, so a page's own scripts
// cannot reach it.
class ClickReport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    void report(const QString &message) { emit reported(message); }

signals:
    void reported(const QString &message);
};

// The page of the item preview and of the entry dialog's web view. Each HTML
// text it is given (setTheHtml) gets a click script in the application's
// script world, from the page's script collection; the script reports a
// double-clicked or right-clicked picture, and optionally a clicked link,
// through a web channel. Pictures leave as imageClicked; links go to the one link-opening
// function (LinkOpener), which opens only what it allows. Console messages
// of the page are only logged.
class MyQWebEnginePage : public CWebPage
{
    Q_OBJECT

public:
    explicit MyQWebEnginePage(QObject *parent = nullptr);

    // Loads html with baseUrl; the click script runs once it has loaded.
    void setTheHtml(const QString &html, const QUrl &baseUrl);
    // Plain loads: no click script follows.
    void load(const QUrl &url);
    void setUrl(const QUrl &url);

    // The preview view that shows this page; not owned.
    void setParent(CPreviewView *view);
    CPreviewView *previewView() const { return m_view; }

    // What the click script reports for a picture: 0 the picture as a data:
    // URL, 1 its src attribute, 2 the page origin and its data-srcFull
    // attribute; any other mode reports nothing.
    void setReturn_mode(int mode) { m_returnMode = mode; }
    int getReturn_mode() const { return m_returnMode; }

    // Drop the "file://" (mode 2) or "file://localhost/" (other modes) prefix
    // from reported sources. On by default; every creator turns it off.
    bool removeLocalhostFromSrc = true;
    // Report clicked links and hand them to the link-opening function.
    bool openLinkInDefaultBrowser = false;

    // The database's own folder and the prompts with which links to local
    // files are checked and confirmed (LinkOpener). Without them only web
    // and mail links open.
    void setLinkContext(const QString &ownFolder, UserPrompts *prompts);

    // The script text of one injection for the present flags.
    QString injectionScript() const;

public slots:
    void htmlSetted();
    void htmlSetted(bool ok);

signals:
    void imageClicked(const QString &hostName, const QString &src);
    // The click script has bound its handlers (at load and after each
    // settled change of the document).
    void clickHandlersBound();

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    void parseReport(const QString &message);
    // Puts the click script for the present flags into the page's script
    // collection, or takes it out.
    void setClickScript(bool on);

    QString m_imageSelector;
    QPointer<CPreviewView> m_view;
    int m_returnMode = 1;
    QString m_linkFolder;
    UserPrompts *m_prompts = nullptr;
    QWebChannel *m_channel = nullptr;
    QList<QMetaObject::Connection> m_pendingLoads;
    QString m_installedScript;
};

// The jQuery file text followed by the no-conflict line that keeps jQuery as
// qt.jQuery without touching the rest of the qt object; read from the
// resource folder. Only the no-conflict line when the file is missing.
QString preparedJQueryScript();
