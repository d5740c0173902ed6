#include "addonupdater.h"

#include "cappsettings.h"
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

bool addOnReplySucceeded(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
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
    m_writers.setMaxThreadCount(4);
    m_stageTimer.setSingleShot(true);
    connect(&m_stageTimer, &QTimer::timeout, this, &AddOnUpdater::slotDownloadDataClose);
    if (m_host.progressDialog)
        connect(m_host.progressDialog, &CProgressDialog::canceled, this, [this] {
            if (m_bRunning)
                slotDownloadDataClose();
        });
}

AddOnUpdater::~AddOnUpdater()
{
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
    // The layouts of a running refresh are being fetched: it finishes first.
    if (!m_host.settings || !m_host.manager || m_bFetchingLayouts)
        return;
    if (m_pPendingReply) {
        m_pPendingReply->disconnect(this);
        m_pPendingReply->abort();
        m_pPendingReply = nullptr;
    }
    m_stageTimer.stop();
    m_bForced = forced;
    m_bRunning = true;
    // The local parser level with the one that came with the program.
    CParserTools::loadParsers(m_host.settings);
    m_localLayoutNames = DbFolderPaths::previewLayoutFiles(m_host.settings->getLocalDataPath());
    qCDebug(lcWebImport) << "add-on refresh" << (forced ? "forced" : "");
    // The index has no stage time-out; the request's own bound ends a
    // server that never answers.
    sendStage(serverAddress(QString::fromLatin1(kAddOnParserIndex)), &AddOnUpdater::slotRepFinPars,
              false);
}

void AddOnUpdater::sendStage(const QString &address,
                             void (AddOnUpdater::*stage)(QNetworkReply *), bool timed)
{
    QNetworkRequest request{ QUrl(address) };
    request.setTransferTimeout(m_nStageTimeoutMs);
    QNetworkAccessManager *manager = m_host.manager();
    if (!manager)
        return;
    QNetworkReply *reply = manager->get(request);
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

void AddOnUpdater::slotRepFinPars(QNetworkReply *reply)
{
    if (!m_host.settings || !reply || !m_host.manager)
        return;
    m_stageTimer.stop();
    m_bClosed = false;
    if (!addOnReplySucceeded(reply)) {
        finish(false);
        return;
    }
    const QByteArray body = reply->readAll();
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
        finish(false);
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
        sendStage(serverAddress(QString::fromLatin1(kAddOnParserFolder)
                                + AddOnIndex::pathSegment(name)),
                  &AddOnUpdater::slotLoadParsersList, true);
        return;
    }
    if (m_host.progressDialog)
        m_host.progressDialog->setValue(50);
    QCoreApplication::processEvents();
    if (m_bClosed)
        return;
    const QByteArray body = addOnReplySucceeded(reply) ? reply->readAll() : QByteArray();
    bool readable = false;
    if (!body.isEmpty())
        Script::readParser(body, &readable);
    // Only a whole parser file replaces the local one; anything else (an
    // error page, a body cut short) leaves it as it was.
    if (readable) {
        const QString localData = m_host.settings->getLocalDataPath();
        if (!QDir().mkpath(DbFolderPaths::localAddOnFolder(localData))
            || !addOnWriteWhole(DbFolderPaths::localParserFile(localData), body))
            qCDebug(lcWebImport) << "the downloaded parser could not be written";
    } else {
        qCDebug(lcWebImport) << "the downloaded parser was not kept";
    }
    requestLayoutsIndex();
}

void AddOnUpdater::requestLayoutsIndex()
{
    if (m_bClosed)
        return;
    sendStage(serverAddress(QString::fromLatin1(kAddOnLayoutsIndex)),
              &AddOnUpdater::slotLoadItemTemplates, true);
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
    if (!addOnReplySucceeded(reply)) {
        closeDialog();
        finish(true);
        return;
    }
    const QList<AddOnIndex::LayoutEntry> entries = AddOnIndex::parseLayoutsIndex(reply->readAll());
    bool missing = m_bForced;
    for (const AddOnIndex::LayoutEntry &entry : entries) {
        if (!m_localLayoutNames.contains(entry.fileName))
            missing = true;
    }
    bool failed = false;
    const QString folder = layoutFolder();
    if (missing && !entries.isEmpty()) {
        if (!QDir().mkpath(folder)) {
            closeDialog();
            finish(true);
            return;
        }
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
        const QString server = serverAddress(QString::fromLatin1(kAddOnLayoutsFolder));
        // The files in index order, each layout before its resources. A few
        // are requested ahead while the earliest is waited for; they are
        // written in order, and a resource only once its layout was written.
        struct FileJob
        {
            int entry = 0;
            QString address;
            QString target; // empty for the layout itself
            QPointer<QNetworkReply> reply;
        };
        QVector<FileJob> jobs;
        for (int e = 0; e < entries.size(); ++e) {
            const AddOnIndex::LayoutEntry &entry = entries.at(e);
            jobs.append({ e, server + AddOnIndex::pathSegment(entry.fileName), QString(), nullptr });
            for (const QString &resource : entry.resources)
                jobs.append({ e,
                              server + AddOnIndex::pathSegment(entry.baseName()) + QLatin1Char('/')
                                  + AddOnIndex::pathSegment(resource),
                              resource, nullptr });
        }
        if (!m_pFileManager)
            m_pFileManager = new QNetworkAccessManager(this);
        // The bodies of an entry go to a writer thread together once its
        // last file is in: writing waits for the disk, fetching for the
        // server, and the two overlap.
        std::atomic<bool> writeFailed(false);
        QByteArray layoutBytes;
        QList<QPair<QString, QByteArray>> resourceBytes;
        int issued = 0;
        const auto issue = [&](int upTo) {
            while (!m_bClosed && issued < jobs.size() && issued < upTo) {
                QNetworkReply *reply = WebRules::get(m_pFileManager, QUrl(jobs[issued].address));
                if (reply)
                    QTimer::singleShot(m_nFileWaitMs, reply, &QNetworkReply::abort);
                jobs[issued].reply = reply;
                ++issued;
            }
        };
        m_bFetchingLayouts = true;
        for (int done = 0; done < jobs.size(); ++done) {
            issue(done + kFilesAhead);
            if (done >= issued)
                break; // closed: nothing further was requested
            FileJob &job = jobs[done];
            QNetworkReply *reply = job.reply;
            if (reply && !reply->isFinished()) {
                QEventLoop loop;
                connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
            }
            const QByteArray bytes
                = reply && reply->isFinished() && addOnReplySucceeded(reply) ? reply->readAll()
                                                                             : QByteArray();
            delete reply;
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
        // A resource fetched while the loop was stopped has no writer: it
        // counts as not refreshed.
        failed = writeFailed || !resourceBytes.isEmpty() || !layoutBytes.isEmpty();
        for (FileJob &job : jobs)
            delete job.reply.data();
        m_bFetchingLayouts = false;
    }
    if (m_bClosed)
        return;
    if (m_bForced && !failed) {
        // The whole refresh went through: the layouts the index no longer
        // lists go, with their resource folders.
        QStringList listed;
        for (const AddOnIndex::LayoutEntry &entry : entries)
            listed.append(entry.fileName);
        for (const QString &name : DbFolderPaths::previewLayoutFiles(m_host.settings->getLocalDataPath())) {
            if (listed.contains(name))
                continue;
            QFile::remove(folder + name);
            const QString resources = folder + name.left(name.size() - 5);
            if (name.size() > 5 && QFileInfo(resources).isDir() && !QFileInfo(resources).isSymLink())
                QDir(resources).removeRecursively();
        }
    }
    if (m_host.progressDialog && m_host.progressDialog->isVisible()) {
        m_host.progressDialog->setValue(99);
        closeDialog();
    }
    finish(true);
}

QByteArray AddOnUpdater::qerRequest(const QString &address)
{
    // One manager for the files of a refresh: a manager per file would
    // start and end its network thread each time.
    if (!m_pFileManager)
        m_pFileManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = WebRules::get(m_pFileManager, QUrl(address));
    if (!reply)
        return QByteArray();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(m_nFileWaitMs);
    if (!reply->isFinished())
        loop.exec();
    timer.stop();
    QByteArray body;
    if (reply->isFinished() && addOnReplySucceeded(reply))
        body = reply->readAll();
    reply->abort();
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
    emit refreshEnded();
}
