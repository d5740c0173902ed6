#include "addonupdater.h"

#include "cappsettings.h"
#include "cinfodlgwin.h"
#include "cparsertools.h"
#include "cprogressdialog.h"
#include "dbfolderpaths.h"
#include "script.h"
#include "statictranslate.h"
#include "webimportlog.h"
#include "webrules.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <atomic>

namespace {

QString addOnT(const char *text)
{
    return StaticTranslate::t(QString::fromLatin1(text));
}

// Writes the file through a temporary file and a rename: an old file stays
// whole until its replacement is whole.
bool addOnWriteWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

const char kAddOnParserIndex[] = "/skn/desk-parsers/2/index.php";
const char kAddOnParserFolder[] = "/skn/desk-parsers/2/";
const char kAddOnLayoutsIndex[] = "/skn/layouts2/index.php";
const char kAddOnLayoutsFolder[] = "/skn/layouts2/";

} // namespace

AddOnUpdater::AddOnUpdater(const Host &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
    if (!m_host.info)
        m_host.info = [this](const QString &title, const QString &text) {
            CInfoDlgWin::showInfoMessageBox(title, text, m_host.settings, m_host.window);
        };
    m_writers.setMaxThreadCount(4);
    m_stageTimer.setSingleShot(true);
    connect(&m_stageTimer, &QTimer::timeout, this, [this] {
        m_lastFault = m_stageKind + QStringLiteral(": no whole reply within ")
            + QString::number(m_nStageTimeoutMs) + QStringLiteral(" ms");
        slotDownloadDataClose();
    });
    if (m_host.progressDialog)
        connect(m_host.progressDialog, &CProgressDialog::canceled, this, [this] {
            if (!m_bRunning)
                return;
            m_lastFault = QStringLiteral("cancelled");
            slotDownloadDataClose();
        });
}

AddOnUpdater::~AddOnUpdater()
{
    dropRequestsAhead();
    if (m_pPendingReply) {
        m_pPendingReply->disconnect(this);
        m_pPendingReply->abort();
    }
}

QString AddOnUpdater::serverAddress(const QString &path) const
{
    return m_host.settings->updateServerUrl + path;
}

QString AddOnUpdater::layoutFolder() const
{
    return DbFolderPaths::previewLayoutFolder(m_host.settings->getLocalDataPath());
}

void AddOnUpdater::onForcedUpdate()
{
    onUpdateAddOns(true);
}

void AddOnUpdater::onUpdateAddOns(bool forced)
{
    if (!m_host.settings || !m_host.manager)
        return;
    if (m_bFetchingLayouts) {
        // The layouts of the running refresh are being fetched in a loop
        // further down the stack: it stops at once and the new refresh
        // starts as it returns.
        m_bRestart = true;
        m_bRestartForced = forced;
        if (m_pAwaited)
            m_pAwaited->abort();
        return;
    }
    if (m_pPendingReply) {
        m_pPendingReply->disconnect(this);
        m_pPendingReply->abort();
        m_pPendingReply = nullptr;
    }
    m_stageTimer.stop();
    m_bForced = forced;
    m_bRunning = true;
    m_lastFault.clear();
    // The local parser level with the one that came with the program.
    CParserTools::loadParsers(m_host.settings);
    m_localLayoutNames = DbFolderPaths::previewLayoutFiles(m_host.settings->getLocalDataPath());
    qCDebug(lcWebImport) << "add-on refresh" << (forced ? "forced" : "");
    // The index has no stage time-out; its own wait ends a server that never
    // answers or answers without end.
    sendStage(serverAddress(QString::fromLatin1(kAddOnParserIndex)), &AddOnUpdater::slotRepFinPars,
              QStringLiteral("parser index"), false, WebLimits::addOnIndexBytes);
}

void AddOnUpdater::sendStage(const QString &address, Stage stage, const QString &kind, bool timed,
                             qint64 maxBytes)
{
    m_stageKind = kind;
    QNetworkAccessManager *manager = m_host.manager();
    if (!manager)
        return;
    // A timed stage is ended by the stage timer (as a time-out of the whole
    // refresh); the untimed index by a wait of its own.
    QNetworkReply *reply = WebRules::getBounded(
        manager, QNetworkRequest(QUrl(address)),
        { maxBytes, timed ? 0 : m_nStageTimeoutMs, WebLimits::serviceRedirects });
    if (!reply) {
        fail(kind, QStringLiteral("address refused"), true);
        return;
    }
    m_pPendingReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, stage] {
        reply->deleteLater();
        if (m_pPendingReply != reply)
            return;
        m_pPendingReply = nullptr;
        (this->*stage)(reply);
    });
    if (timed)
        m_stageTimer.start(m_nStageTimeoutMs);
}

QString AddOnUpdater::stageFault(QNetworkReply *reply, const QByteArray &body, const QString &kind)
{
    const QString fault = WebRules::replyFault(reply, body);
    if (!fault.isEmpty())
        m_lastFault = kind + QStringLiteral(": ") + fault;
    return fault;
}

void AddOnUpdater::fail(const QString &kind, const QString &fault, bool rebuild)
{
    m_lastFault = kind + QStringLiteral(": ") + fault;
    closeDialog();
    finish(rebuild);
}

void AddOnUpdater::slotRepFinPars(QNetworkReply *reply)
{
    if (!m_host.settings || !reply || !m_host.manager)
        return;
    m_stageTimer.stop();
    m_bClosed = false;
    const QByteArray body = WebRules::replyBody(reply);
    const QString fault = WebRules::replyFault(reply, body);
    if (!fault.isEmpty()) {
        fail(QStringLiteral("parser index"), fault, false);
        return;
    }
    if (AddOnIndex::offersNoParser(body)) {
        finish(false);
        return;
    }
    // A newer parser that came with the program replaces the local one
    // before the index is compared with it.
    CParserTools::loadParsers(m_host.settings);
    const scriptStruct local
        = Script::loadParsers(DbFolderPaths::localAddOnFolder(m_host.settings->getLocalDataPath()));
    const AddOnIndex::ParserEntry entry = AddOnIndex::parseParserIndex(body);
    if (!entry.valid) {
        fail(QStringLiteral("parser index"), QStringLiteral("no parser entry"), false);
        return;
    }
    m_pendingParserFiles = QStringList { entry.fileName };
    const bool current = entry.version == local.version && entry.name == local.name;
    if (current && !m_bForced) {
        m_pendingParserFiles.clear();
        requestLayoutsIndex();
        return;
    }
    showDialog(0);
    slotLoadParsersList(nullptr);
}

void AddOnUpdater::slotLoadParsersList(QNetworkReply *reply)
{
    m_stageTimer.stop();
    if (m_bClosed)
        return;
    if (!reply) {
        if (m_pendingParserFiles.isEmpty()) {
            finish(false);
            return;
        }
        const QString name = m_pendingParserFiles.takeFirst();
        m_pendingParserFiles.clear();
        sendStage(
            serverAddress(QString::fromLatin1(kAddOnParserFolder) + AddOnIndex::pathSegment(name)),
            &AddOnUpdater::slotLoadParsersList, QStringLiteral("parser file"), true,
            WebLimits::parserFileBytes);
        return;
    }
    if (m_host.progressDialog)
        m_host.progressDialog->setValue(50);
    QCoreApplication::processEvents();
    if (m_bClosed)
        return;
    QByteArray body = WebRules::replyBody(reply);
    if (!stageFault(reply, body, QStringLiteral("parser file")).isEmpty())
        body.clear();
    bool readable = false;
    if (!body.isEmpty())
        Script::readParser(body, &readable);
    // Only a whole parser file replaces the local one; anything else (an
    // error page, a body cut short) leaves it as it was.
    if (readable) {
        const QString localData = m_host.settings->getLocalDataPath();
        if (!QDir().mkpath(DbFolderPaths::localAddOnFolder(localData))
            || !addOnWriteWhole(DbFolderPaths::localParserFile(localData), body))
            m_lastFault = QStringLiteral("parser file: could not be written");
    } else if (!body.isEmpty()) {
        m_lastFault = QStringLiteral("parser file: not a parser");
    }
    if (!m_lastFault.isEmpty())
        qCDebug(lcWebImport).noquote() << m_lastFault;
    requestLayoutsIndex();
}

void AddOnUpdater::requestLayoutsIndex()
{
    if (m_bClosed)
        return;
    sendStage(serverAddress(QString::fromLatin1(kAddOnLayoutsIndex)),
              &AddOnUpdater::slotLoadItemTemplates, QStringLiteral("layouts index"), true,
              WebLimits::addOnIndexBytes);
}

void AddOnUpdater::showDialog(int value)
{
    CProgressDialog *dialog = m_host.progressDialog;
    if (!dialog || m_bClosed)
        return;
    dialog->m_bCanceled = false;
    dialog->setWindowTitle(addOnT("Updating") + QStringLiteral("..."));
    dialog->setLabelText(addOnT("Updating") + QStringLiteral("..."));
    dialog->setRange(0, 100);
    dialog->setValue(value);
    dialog->show();
}

void AddOnUpdater::closeDialog()
{
    if (m_host.progressDialog && m_host.progressDialog->isVisible())
        m_host.progressDialog->hide();
}

void AddOnUpdater::slotLoadItemTemplates(QNetworkReply *reply)
{
    m_stageTimer.stop();
    if (m_bClosed || !reply)
        return;
    // A failed index ends the refresh without touching any file.
    const QByteArray body = WebRules::replyBody(reply);
    const QString fault = WebRules::replyFault(reply, body);
    if (!fault.isEmpty()) {
        fail(QStringLiteral("layouts index"), fault, true);
        return;
    }
    const QList<AddOnIndex::LayoutEntry> entries = AddOnIndex::parseLayoutsIndex(body);
    bool missing = m_bForced;
    for (const AddOnIndex::LayoutEntry &entry : entries) {
        if (!m_localLayoutNames.contains(entry.fileName))
            missing = true;
    }
    bool failed = false;
    const QString folder = layoutFolder();
    if (missing && !entries.isEmpty()) {
        if (!QDir().mkpath(folder)) {
            fail(QStringLiteral("layouts"), QStringLiteral("no layout folder"), true);
            return;
        }
        failed = !downloadLayouts(entries, folder);
    }
    if (m_bRestart) {
        // "Update Scripts" came while the layouts were fetched: this refresh
        // ends here and the new one starts.
        m_bRestart = false;
        closeDialog();
        m_bRunning = false;
        onUpdateAddOns(m_bRestartForced);
        return;
    }
    if (m_bClosed)
        return;
    if (m_bForced && !failed)
        removeUnlistedLayouts(entries, folder);
    if (m_host.progressDialog && m_host.progressDialog->isVisible()) {
        m_host.progressDialog->setValue(99);
        closeDialog();
    }
    finish(true);
}

QVector<AddOnUpdater::FileJob>
AddOnUpdater::layoutJobs(const QList<AddOnIndex::LayoutEntry> &entries) const
{
    const QString server = serverAddress(QString::fromLatin1(kAddOnLayoutsFolder));
    QVector<FileJob> jobs;
    for (int e = 0; e < entries.size(); ++e) {
        const AddOnIndex::LayoutEntry &entry = entries.at(e);
        jobs.append({ e, server + AddOnIndex::pathSegment(entry.fileName), QString() });
        for (const QString &resource : entry.resources)
            jobs.append({ e,
                          server + AddOnIndex::pathSegment(entry.baseName()) + QLatin1Char('/')
                              + AddOnIndex::pathSegment(resource),
                          resource });
    }
    return jobs;
}

bool AddOnUpdater::downloadLayouts(const QList<AddOnIndex::LayoutEntry> &entries,
                                   const QString &folder)
{
    CProgressDialog *dialog = m_host.progressDialog;
    double running = 0;
    double step = 0;
    if (dialog && dialog->isVisible()) {
        dialog->setValue(50);
        running = 50;
        step = 50.0 / entries.size();
    } else {
        showDialog(10);
        running = 10;
        step = 100.0 / entries.size();
    }
    QCoreApplication::processEvents();
    // The files in index order, each layout before its resources. A few are
    // requested ahead while the earliest is waited for; they are written in
    // order, and a resource only once its layout was written.
    const QVector<FileJob> jobs = layoutJobs(entries);
    // The bodies of an entry go to a writer thread together once its last
    // file is in: writing waits for the disk, fetching for the server, and
    // the two overlap.
    std::atomic<bool> writeFailed(false);
    QByteArray layoutBytes;
    QList<QPair<QString, QByteArray>> resourceBytes;
    int issued = 0;
    m_bFetchingLayouts = true;
    for (int done = 0; done < jobs.size() && !m_bRestart; ++done) {
        for (; !m_bClosed && issued < jobs.size() && issued < done + kFilesAhead; ++issued)
            requestAhead(jobs.at(issued).address);
        if (done >= issued)
            break; // closed: nothing further was requested
        const FileJob &job = jobs.at(done);
        const QByteArray bytes = qerRequest(job.address);
        if (job.target.isEmpty())
            layoutBytes = bytes;
        else
            resourceBytes.append({ job.target, bytes });
        const bool entryDone = done + 1 == jobs.size() || jobs.at(done + 1).entry != job.entry;
        if (!entryDone)
            continue;
        const QString layoutPath = folder + entries.at(job.entry).fileName;
        const QString resourceFolder = folder + entries.at(job.entry).baseName();
        m_writers.start([layoutPath, resourceFolder, layoutBytes, resourceBytes, &writeFailed] {
            // A resource is written only once its layout was.
            if (layoutBytes.isEmpty() || !addOnWriteWhole(layoutPath, layoutBytes)) {
                writeFailed = true;
                return;
            }
            for (const auto &resource : resourceBytes) {
                if (resource.second.isEmpty() || !QDir().mkpath(resourceFolder)
                    || !addOnWriteWhole(resourceFolder + QLatin1Char('/') + resource.first,
                                        resource.second))
                    writeFailed = true;
            }
        });
        layoutBytes.clear();
        resourceBytes.clear();
        running += step;
        if (!m_bClosed && dialog) {
            dialog->setValue(running - 1.0);
            QCoreApplication::processEvents();
        }
    }
    m_writers.waitForDone();
    dropRequestsAhead();
    m_bFetchingLayouts = false;
    // A file fetched while the loop was stopped has no writer: it counts as
    // not refreshed.
    return !writeFailed && resourceBytes.isEmpty() && layoutBytes.isEmpty() && !m_bRestart;
}

void AddOnUpdater::removeUnlistedLayouts(const QList<AddOnIndex::LayoutEntry> &entries,
                                         const QString &folder)
{
    // The whole refresh went through: the layouts the index no longer lists
    // go, with their resource folders.
    QStringList listed;
    for (const AddOnIndex::LayoutEntry &entry : entries)
        listed.append(entry.fileName);
    for (const QString &name :
         DbFolderPaths::previewLayoutFiles(m_host.settings->getLocalDataPath())) {
        if (listed.contains(name))
            continue;
        QFile::remove(folder + name);
        const QString resources = folder + name.left(name.size() - 5);
        if (name.size() > 5 && QFileInfo(resources).isDir() && !QFileInfo(resources).isSymLink())
            QDir(resources).removeRecursively();
    }
}

void AddOnUpdater::requestAhead(const QString &address)
{
    if (!m_pFileManager)
        m_pFileManager = new QNetworkAccessManager(this);
    QNetworkRequest request { QUrl(address) };
    request.setRawHeader("User-Agent", WebRules::userAgent().toLatin1());
    request.setRawHeader("Accept", WebRules::acceptHeader().toLatin1());
    // The byte limit counts from the first byte; the wait only once the
    // file's turn has come (qerRequest).
    QNetworkReply *reply = WebRules::getBounded(
        m_pFileManager, request, { WebLimits::layoutFileBytes, 0, WebLimits::serviceRedirects });
    m_requestsAhead.append({ address, reply });
}

void AddOnUpdater::dropRequestsAhead()
{
    for (auto &ahead : m_requestsAhead) {
        if (QNetworkReply *reply = ahead.second) {
            reply->abort();
            reply->deleteLater();
        }
    }
    m_requestsAhead.clear();
}

QByteArray AddOnUpdater::qerRequest(const QString &address)
{
    QNetworkReply *reply = nullptr;
    for (int i = 0; i < m_requestsAhead.size(); ++i) {
        if (m_requestsAhead.at(i).first == address) {
            reply = m_requestsAhead.takeAt(i).second;
            break;
        }
    }
    if (!reply) {
        requestAhead(address);
        reply = m_requestsAhead.takeLast().second;
    }
    const QString kind = QStringLiteral("layout file ") + QUrl(address).fileName();
    if (!reply) {
        m_lastFault = kind + QStringLiteral(": address refused");
        return QByteArray();
    }
    // The file's wait starts now, however long it has been under way.
    WebRules::limitWait(reply, m_nFileWaitMs);
    m_pAwaited = reply;
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    m_pAwaited = nullptr;
    QByteArray body = WebRules::replyBody(reply);
    if (!stageFault(reply, body, kind).isEmpty()) {
        qCDebug(lcWebImport).noquote() << m_lastFault;
        body.clear();
    }
    delete reply;
    return body;
}

void AddOnUpdater::slotDownloadDataClose()
{
    if (!m_bRunning)
        return;
    m_bClosed = true;
    m_stageTimer.stop();
    closeDialog();
    if (m_pPendingReply) {
        QNetworkReply *reply = m_pPendingReply;
        m_pPendingReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_host.releaseUpdateScripts)
        m_host.releaseUpdateScripts();
    finish(true);
}

void AddOnUpdater::finish(bool rebuild)
{
    m_bRunning = false;
    if (rebuild && m_host.rebuildPopup)
        m_host.rebuildPopup();
    // The refresh the user asked for says why it failed; the one at start-up
    // stays quiet.
    if (m_bForced && !m_lastFault.isEmpty() && m_lastFault != QLatin1String("cancelled")
        && m_host.info)
        m_host.info(addOnT("Update Scripts"),
                    addOnT("The add-ons could not be updated.") + QLatin1Char('\n') + m_lastFault);
    emit refreshEnded();
}
