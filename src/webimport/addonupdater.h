#pragma once

#include "addonindex.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVector>

#include <functional>

class CAppSettings;
class CProgressDialog;
class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

// Keeps the add-ons from the maker's server up to date: the parser file and
// the HTML preview layouts with their resource files. A refresh is a chain
// of requests on the workspace's add-on manager: the parser index, the
// parser file when it is not current (or the refresh is forced), the layouts
// index, then the layouts one after another.
//
// Only whole 2xx bodies are kept, each written through a temporary file and a
// rename; the parser only when it reads whole as a parser. A forced refresh
// replaces layout by layout and removes the layouts the index no longer
// lists only once it ran to its end without a failure or a cancel.
class AddOnUpdater : public QObject
{
    Q_OBJECT

public:
    struct Host
    {
        QWidget *window = nullptr;
        CAppSettings *settings = nullptr;
        // Asked for when a request goes out.
        std::function<QNetworkAccessManager *()> manager;
        CProgressDialog *progressDialog = nullptr;
        // Rebuilds the layout popup after a refresh.
        std::function<void()> rebuildPopup;
        // Releases the ribbon's "Update Scripts" after a cancel.
        std::function<void()> releaseUpdateScripts;
        // Tells the user why an "Update Scripts" refresh failed; the
        // program's information box unless replaced.
        std::function<void(const QString &title, const QString &text)> info;
    };

    // The bound of the parser file and layouts index requests, and of one
    // layout or resource file.
    static constexpr int kStageTimeoutMs = 30000;
    static constexpr int kFileWaitMs = 20000;
    // Layout and resource files requested ahead of the one being written.
    static constexpr int kFilesAhead = 4;

    AddOnUpdater(const Host &host, QObject *parent = nullptr);
    ~AddOnUpdater() override;

    void setStageTimeoutMs(int ms) { m_nStageTimeoutMs = ms; }
    void setFileWaitMs(int ms) { m_nFileWaitMs = ms; }
    bool isRunning() const { return m_bRunning; }
    // Why the last refresh, or a file of it, failed ("parser index: ...",
    // "layout file x.html: ..."); empty when nothing failed.
    QString lastFault() const { return m_lastFault; }

public slots:
    // Starts a refresh; forced downloads even what looks current. A refresh
    // that is running is ended first (its layout downloads included).
    void onUpdateAddOns(bool forced);
    void onForcedUpdate();
    // The stages.
    void slotRepFinPars(QNetworkReply *reply);
    void slotLoadParsersList(QNetworkReply *reply);
    void slotLoadItemTemplates(QNetworkReply *reply);
    // A GET with the browsers' headers, waiting up to the file bound from
    // the moment it is waited for (a request sent ahead counts from here);
    // the body of a whole reply with a 2xx status within the layout byte
    // limit, else empty and lastFault says why.
    QByteArray qerRequest(const QString &address);
    // Cancel or the stage time-out: ends the refresh.
    void slotDownloadDataClose();

signals:
    // The refresh ended, whichever way.
    void refreshEnded();

private:
    using Stage = void (AddOnUpdater::*)(QNetworkReply *);
    QString serverAddress(const QString &path) const;
    QString layoutFolder() const;
    void sendStage(const QString &address, Stage stage, const QString &kind, bool timed,
                   qint64 maxBytes);
    void requestLayoutsIndex();
    // Why the finished stage reply cannot be used; empty when it can.
    QString stageFault(QNetworkReply *reply, const QByteArray &body, const QString &kind);
    void fail(const QString &kind, const QString &fault, bool rebuild);
    // A layout or resource request sent ahead of its turn (the file's wait
    // does not run yet).
    void requestAhead(const QString &address);
    void dropRequestsAhead();
    // One layout or resource file to fetch: the entry it belongs to, its
    // address, and its resource name (empty for the layout itself).
    struct FileJob
    {
        int entry = 0;
        QString address;
        QString target;
    };
    // The files of the entries in index order, each layout before its
    // resources.
    QVector<FileJob> layoutJobs(const QList<AddOnIndex::LayoutEntry> &entries) const;
    // Fetches the listed layouts; false when one could not be refreshed.
    bool downloadLayouts(const QList<AddOnIndex::LayoutEntry> &entries, const QString &folder);
    void removeUnlistedLayouts(const QList<AddOnIndex::LayoutEntry> &entries,
                               const QString &folder);
    void showDialog(int value);
    void closeDialog();
    void finish(bool rebuild);

    Host m_host;
    QPointer<QNetworkReply> m_pPendingReply;
    QNetworkAccessManager *m_pFileManager = nullptr;
    // Writes the layouts and resources while the next ones are fetched.
    QThreadPool m_writers;
    QTimer m_stageTimer;
    int m_nStageTimeoutMs = kStageTimeoutMs;
    int m_nFileWaitMs = kFileWaitMs;
    bool m_bClosed = false;
    bool m_bForced = false;
    bool m_bRunning = false;
    bool m_bFetchingLayouts = false;
    // A new refresh was asked for while the layouts were being fetched: the
    // loop stops and the new one starts once it has.
    bool m_bRestart = false;
    bool m_bRestartForced = false;
    QString m_lastFault;
    // The request kind of the pending stage, for its failure message.
    QString m_stageKind;
    QList<QPair<QString, QPointer<QNetworkReply>>> m_requestsAhead;
    QPointer<QNetworkReply> m_pAwaited;
    QStringList m_pendingParserFiles;
    QStringList m_localLayoutNames;
};
