/*
 * Moves database packets between this computer and a Dropbox folder: it signs in with a token,
 * lists the packets, deletes them, sends the open database with its image folder as one packet,
 * and imports a packet over a remembered database or into a place the user picks. init() must bind
 * a database first. It creates the client and the transfer object that every other method uses,
 * and it hands the packet reader the callbacks it needs to abort a transfer. Single-shot watchdog
 * timers turn a request that stalls into connectError(), which aborts the request and reports the
 * failure. Progress leaves as percentages through progressDropBoxManager, rescaled for each phase.
 * An import is split across calls: sync() reads the packet's header and keeps m_packetPath and
 * m_pathRequested, and then either it or a later syncNewDB(path, name) downloads the whole packet.
 */
#include "cdropboxmanager.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdropboxmanagerdlg.h"
#include "dbfolderpaths.h"
#include "dropboxlog.h"
#include "dropboxpackageswap.h"
#include "dropboxprompts.h"
#include "eventwaits.h"
#include "qdropbox.h"
#include "qdropboxfile.h"
#include "statictranslate.h"

#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QWidget>

#include <cmath>
#include <memory>

namespace {

// The Dropbox folder that is listed and checked, and created when it is missing, before a send.
const char kEngineFolder[] = "Kestrovanimbel";
// The root argument given to removeFile, createFolder and closeSending on the transfer.
const char kEngineRoot[] = "dropbox";

} // namespace

// Time limits and pauses are in milliseconds, and the batch size is in bytes. They are non-const
// statics, so every instance shares them and any change applies to all of them.
int CDropBoxManager::listWatchdogMs = 1500000;
int CDropBoxManager::sendWatchdogMs = 6000000;
int CDropBoxManager::errorPauseMs = 100;
int CDropBoxManager::sendPauseMs = 150;
qint64 CDropBoxManager::sendBatchBytes = 10000000;
int CDropBoxManager::headWatchdogMs = 6000000;

CDropBoxManager::CDropBoxManager(QObject *parent)
    : QObject(parent)
    , m_parent(parent)
{
    // One timer serves listing and downloads. A timeout aborts the request through connectError,
    // and any chunk the reader receives stops the timer.
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &CDropBoxManager::connectError);
    connect(&m_reader, &DropboxPacketReader::dataArrived, &m_watchdog, &QTimer::stop);
    connect(&m_reader, &DropboxPacketReader::error, this, &CDropBoxManager::error);
}

CDropBoxManager::~CDropBoxManager() = default;

QString CDropBoxManager::translated(const char *text) const
{
    // Without a bound database the English text is returned untranslated.
    return m_data ? tr_(text) : QString::fromUtf8(text);
}

DropboxPrompts *CDropBoxManager::prompts()
{
    // Prompts injected from outside take precedence. Otherwise dialog prompts are built lazily
    // from the bound database's settings, and init() drops them so they are rebuilt for the next
    // database.
    if (m_prompts)
        return m_prompts;
    if (!m_ownPrompts)
        m_ownPrompts = std::make_unique<DialogDropboxPrompts>(m_data ? m_data->settings : nullptr);
    return m_ownPrompts.get();
}

void CDropBoxManager::init(CDataFile *dat)
{
    m_data = dat;
    // The question boxes follow the settings of the bound database.
    m_ownPrompts.reset();
    // A null database only unbinds; the existing client and transfer stay and stay connected.
    if (!dat)
        return;
    // The earlier client and transfer go once nothing of theirs waits.
    QDropbox *oldClient = m_client;
    QDropboxFile *oldTransfer = m_transfer;
    CAppSettings *settings = dat->settings;
    // Each bind builds a fresh client. The API URL, token and secret come from the settings, or
    // the defaults are used when there are none.
    m_client = new QDropbox(QString(), QString(), QDropbox::Plaintext,
                            settings ? settings->dropboxApiUrl : CAppSettings::defaultDropboxApiUrl(),
                            this);
    if (settings) {
        m_client->useSettings(*settings);
        m_client->setToken(settings->dropboxToken);
        m_client->setTokenSecret(settings->dropboxTokenSecret);
    }
    m_transfer = new QDropboxFile(m_client, this);
    connect(m_client, &QDropbox::tokenExpired, this, &CDropBoxManager::requestToken);
    connect(m_client, &QDropbox::requestTokenFinished, this, &CDropBoxManager::tokenExpired);
    connect(m_client, &QDropbox::metadataReceived, this, &CDropBoxManager::connectDropBox);
    connect(m_transfer, &QDropboxFile::getData, this, &CDropBoxManager::getData);
    connect(m_transfer, &QDropboxFile::error, this, &CDropBoxManager::connectError);
    // The plain progress relay is kept as a handle so that a send can replace it with its own
    // percentage mapping.
    m_progressRelay = connect(m_transfer, &QDropboxFile::progressDropboxFile, this,
                              &CDropBoxManager::progressDropBoxManager);
    // The reader gets three callbacks: abort, ask whether aborted, and clear the flag. Through the
    // QPointer they do nothing once the transfer is deleted.
    QPointer<QDropboxFile> transfer(m_transfer);
    m_reader.setTransfer({ [transfer] {
                              if (transfer)
                                  transfer->abortTransfer();
                          },
                           [transfer] { return transfer && transfer->abortedFlag; },
                           [transfer] {
                               if (transfer)
                                   transfer->abortedFlag = false;
                           } });
    // An old client that is idle is deleted later together with its transfer. One that still waits
    // on a request is only cut off from this object's slots; it remains a child of this object and
    // goes with it.
    if (oldClient && !oldClient->isWaiting()) {
        oldClient->disconnect(this);
        oldClient->deleteLater();
        if (oldTransfer) {
            oldTransfer->disconnect(this);
            oldTransfer->deleteLater();
        }
    } else if (oldClient) {
        oldClient->disconnect(this);
        if (oldTransfer)
            oldTransfer->disconnect(this);
    }
}

// ---- Sign-in ----

void CDropBoxManager::requestToken()
{
    // Only one token request per allowed window: listing and sending open the window and this call
    // closes it, so repeated expiry signals produce a single request.
    if (!m_tokenRequestAllowed)
        return;
    if (m_data && m_data->settings) {
        // The stored token is cleared both in the settings and in the client before a new one is
        // requested.
        m_data->settings->dropboxToken.clear();
        m_data->settings->dropboxTokenSecret.clear();
    }
    if (m_client) {
        m_client->setToken(QString());
        m_client->setTokenSecret(QString());
    }
    m_tokenRequestAllowed = false;
    if (m_client)
        m_client->requestToken(false);
}

void CDropBoxManager::tokenExpired(const QString &, const QString &)
{
    // getDataListCheckSuccess reads this flag to tell a cancelled sign-in from an empty folder.
    m_tokenExpired = true;
    const QString link = m_client ? m_client->authorizeLink().toString() : QString();
    // The owner runs its login window inside this emission.
    emit signalTokenExpired(link);
    // Further token requests stay off until the next listing or send, and upload mapping is reset
    // to start at 0.
    m_tokenRequestAllowed = false;
    m_progressBase = 0;
}

void CDropBoxManager::requestAccessToken(const QString &authCode)
{
    requestAccessToken(authCode, true);
}

bool CDropBoxManager::requestAccessToken(const QString &authCode, bool wait)
{
    if (!m_data || !m_client)
        return false;
    // A local watchdog, so a code exchange that stalls past listWatchdogMs still ends in
    // connectError.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, &CDropBoxManager::connectError);
    watchdog.start(listWatchdogMs);
    if (m_client->requestAccessTokenAndWait(authCode, wait)) {
        watchdog.stop();
        // On success the new token and secret are stored in the settings, and the listing is
        // refreshed with them.
        if (m_data->settings) {
            m_data->settings->dropboxToken = m_client->token();
            m_data->settings->dropboxTokenSecret = m_client->tokenSecret();
        }
        getDataListCheckSuccess(true, nullptr);
        return true;
    }
    watchdog.stop();
    return false;
}

void CDropBoxManager::logOut()
{
    if (!m_client)
        return;
    m_client->logOut();
    if (m_data && m_data->settings) {
        // The settings take whatever token the client holds after logging out, and the next failed
        // authorization asks for a login again.
        m_data->settings->dropboxToken = m_client->token();
        m_data->settings->dropboxTokenSecret = m_client->tokenSecret();
    }
    m_client->setNeedLoginRequestIfAuthFailed(true);
    getDataListCheckSuccess(true, nullptr);
}

QString CDropBoxManager::getLink()
{
    return m_client ? m_client->authorizeLink().toString() : QString();
}

void CDropBoxManager::openBrowserLink()
{
    if (m_client)
        QDesktopServices::openUrl(m_client->authorizeLink());
}

void CDropBoxManager::connectDropBox(const QString &)
{
    // The folder metadata arriving is the sign that the service answers.
    emit enabled();
}

// ---- Listing ----

bool CDropBoxManager::getDataList()
{
    return getDataListCheckSuccess(true, nullptr);
}

bool CDropBoxManager::getDataList(bool showEmptyListErrorMsg)
{
    return getDataListCheckSuccess(showEmptyListErrorMsg, nullptr);
}

bool CDropBoxManager::getDataListCheckSuccess(bool showEmptyListErrorMsg, bool *success)
{
    // A listing that runs inside another (after a sign-in) leaves the
    // outer one its flag and its message.
    struct Depth
    {
        // Counts how deeply listings are nested; the destructor restores the count on every
        // return.
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_listDepth);
    const bool nested = m_listDepth > 1;
    // Clearing the packets and emitting clear() first means every return path leaves an empty list
    // unless packets were found.
    m_tokenRequestAllowed = true;
    if (!nested)
        m_tokenExpired = false;
    m_packets.clear();
    emit clear();
    if (!m_client || m_client->isAborted())
        return true;
    // Without an application key no request is made: the error is emitted and the call returns
    // false.
    if (m_client->appKey().isEmpty()) {
        // Nothing can be listed: say why, once.
        emit error(tr_("Dropbox is not set up: no application key."));
        if (success)
            *success = false;
        return false;
    }
    QPointer<QDropbox> client(m_client);
    m_watchdog.start(listWatchdogMs);
    m_packets = client->requestListFolderAndWait(QString::fromLatin1(kEngineFolder), true).contents();
    // During the wait the client may be deleted or aborted, so both are checked before it is used.
    if (!client || client->isAborted()) {
        m_watchdog.stop();
        // A sign-in window that was cancelled ends the listing with nothing.
        if (m_tokenExpired && CDropBoxManagerDlg::wasLoginCanceled(true))
            return false;
        return true;
    }
    // A refused reply (too large, too slow, endless pages or redirections)
    // is not asked for again: the listing failed, and says why.
    if (m_packets.isEmpty() && !client->replyRefused()) {
        m_watchdog.start(listWatchdogMs);
        m_packets = client->requestListFolderAndWait(QString::fromLatin1(kEngineFolder), false).contents();
    }
    m_watchdog.stop();
    if (client && client->replyRefused()) {
        emit error(client->errorString());
        if (success)
            *success = false;
        return false;
    }
    if (success)
        *success = client->getRequestListFolderSuccess();
    // The rows are emitted only when showEmptyListErrorMsg is true. With false and packets present
    // the call returns true but adds no rows.
    if (!m_packets.isEmpty()) {
        if (showEmptyListErrorMsg)
            updateList();
        return true;
    }
    // Only the outermost listing that followed a token expiry treats an empty result specially: a
    // cancelled login gives false, and otherwise "List Empty" is shown.
    if (m_tokenExpired && !nested) {
        if (CDropBoxManagerDlg::wasLoginCanceled(true) || !showEmptyListErrorMsg)
            return false;
        emit error(translated("List Empty"));
        return true;
    }
    return true;
}

void CDropBoxManager::updateList()
{
    if (!m_data)
        return;
    const QString id = m_data->doc.cfuid;
    // The zone is looked up once: a conversion to local time of its own
    // would read the system's zone file again for every packet.
    const QTimeZone localZone = QTimeZone::systemTimeZone();
    for (const QDropboxFileInfo &packet : qAsConst(m_packets)) {
        const QString path = packet.getPathDisplay();
        // Only paths ending in ".sknsync", with that exact case, become rows.
        if (!path.endsWith(QLatin1String(".sknsync"), Qt::CaseSensitive))
            continue;
        // A row is marked current when its path ends with the open database's id plus ".sknsync".
        // For example, with cfuid "1f3a", "…1f3a.sknsync" is current. An empty id marks no row.
        const bool current = !id.isEmpty() && path.endsWith(id + QStringLiteral(".sknsync"));
        const QString name = DropboxPacket::listingName(path);
        const QString packetId = DropboxPacket::listingId(path);
        // The details are the client modification time in the local zone in the document's date
        // format plus " hh:mm", then the size and the id taken from the path.
        const QString details = packet.getClientModified().toTimeZone(localZone).toString(
                                    m_data->doc.dateFormat + QStringLiteral(" hh:mm"))
            + QStringLiteral(", ") + CDataFile::sizeToUserStr(packet.size()) + QStringLiteral(", ID:")
            + packetId;
        emit addData(CDataFile::utf16ToString(path), name, details, current);
    }
}

// ---- Deleting ----

void CDropBoxManager::removePath(const QString &path)
{
    if (!m_transfer)
        return;
    if (!m_transfer->removeFile(path, QString::fromLatin1(kEngineRoot))) {
        // A packet that is gone already needs no word; anything else does.
        const bool gone = m_transfer->lastErrorText().contains(QLatin1String("not_found"));
        if (!gone && !m_transfer->abortedFlag) {
            QString message = tr_("The packet could not be deleted from Dropbox.");
            if (!m_transfer->lastErrorText().isEmpty())
                message += QLatin1Char('\n') + m_transfer->lastErrorText();
            emit error(message);
        }
    }
    // The list is refreshed whether the delete succeeded or not.
    getDataListCheckSuccess(true, nullptr);
}

// ---- Cancelling and failing ----

void CDropBoxManager::cancelConnect()
{
    m_watchdog.stop();
    if (m_client)
        m_client->abortConnection();
    if (m_transfer)
        m_transfer->abortTransfer();
}

void CDropBoxManager::connectError()
{
    // Progress goes to 100 first so that a progress display can close before the error appears.
    emit progressDropBoxManager(100);
    cancelConnect();
    serveEventsFor(errorPauseMs);
    emit error(translated("Connection ERROR"));
    // Stopped again after the pause, in case events served during the pause restarted the timer.
    m_watchdog.stop();
}

QList<QFileInfo> CDropBoxManager::search(const QString &folder)
{
    return DropboxPacket::search(folder);
}

// ---- Packet reader and progress ----

void CDropBoxManager::getData(const QByteArray &dat)
{
    // Each arriving chunk stops the watchdog before the reader parses it.
    m_watchdog.stop();
    m_reader.getData(dat);
}

void CDropBoxManager::setBaseSize(qlonglong size)
{
    m_reader.setBaseSize(size);
}

void CDropBoxManager::calcProgressUpload(double val)
{
    // NaN and zero values are ignored, as are values before a mapping is set (negative base or
    // from).
    if (std::isnan(val) || val == 0 || m_progressBase < 0 || m_progressFrom < 0)
        return;
    // With m_progressTo 0 the upload percent is added to the base. Otherwise it is scaled into the
    // from–to range. Example: base 10, from 10, to 55, value 50 gives 10 + 50 × 45 / 100 = 32.5.
    // Only results strictly between 0 and 100 are emitted.
    const double result = m_progressTo == 0
        ? m_progressBase + val
        : m_progressBase + val * (m_progressTo - m_progressFrom) / 100.0;
    if (result > 0 && result < 100)
        emit progressDropBoxManager(result);
}

void CDropBoxManager::calcProgressDownloadBase(double val)
{
    if (m_transfer && m_transfer->abortedFlag)
        return;
    // The values here are byte counts. When the packet's database size is not known yet, the value
    // is passed on as a percentage as it is.
    const qint64 expected = m_reader.expectedDatabaseSize();
    if (expected <= 0) {
        if (val > 0 && val < 100)
            emit progressDropBoxManager(val);
        return;
    }
    // Example: expected 2,000,000 bytes and 500,000 received give 25. Only 1 to 99 is emitted; 100
    // comes from sync() once the header has been read.
    const int percent = int(100.0 / double(expected) * val);
    if (percent >= 1 && percent <= 99)
        emit progressDropBoxManager(percent);
}

void CDropBoxManager::calcProgressDownloadPacket(double val)
{
    if (m_transfer && m_transfer->abortedFlag)
        return;
    // Scaled so that a finished download shows 99 (100 × 0.99). The explicit 100 is emitted after
    // the reader confirms the packet.
    const double scaled = val * 0.99;
    if (scaled > 0 && scaled < 100)
        emit progressDropBoxManager(scaled);
}

void CDropBoxManager::calcProgressCopy(double)
{
}

// ---- Sending ----

void CDropBoxManager::msterSyncCyrBDReg()
{
    // Token requests are closed, the stored code is exchanged for a token while waiting (this also
    // refreshes the list), and then the send runs.
    m_tokenRequestAllowed = false;
    requestAccessToken(m_code, true);
    msterSyncCyrBD();
}

bool CDropBoxManager::sendFailed(const QString &summary)
{
    // The upload session stays unfinished: the packet in Dropbox is kept.
    if (m_uploadProgress)
        disconnect(m_uploadProgress);
    if (m_transfer && m_transfer->abortedFlag)
        return false; // a cancel says nothing
    QString message = translated("Synchronization failed");
    if (!summary.isEmpty())
        message += QLatin1Char('\n') + summary;
    emit error(message);
    return false;
}

bool CDropBoxManager::flushBatch(QByteArray &buffer)
{
    // The buffer is cleared even when the flush fails, so a failed batch is never sent twice.
    m_transfer->write(buffer);
    buffer.clear();
    if (m_transfer->flush())
        return true;
    return sendFailed(m_transfer->lastErrorText());
}

void CDropBoxManager::msterSyncCyrBD()
{
    // A send maps the upload's own percentages onto its whole range; the
    // plain relay would make the progress jump back.
    if (m_progressRelay)
        disconnect(m_progressRelay);
    // Reconnects the plain relay on every exit from sendDatabase, but only when a transfer still
    // exists.
    struct RelayBack
    {
        CDropBoxManager *engine;
        ~RelayBack()
        {
            if (engine->m_transfer)
                engine->m_progressRelay = connect(engine->m_transfer, &QDropboxFile::progressDropboxFile,
                                                  engine, &CDropBoxManager::progressDropBoxManager);
        }
    } relayBack{ this };
    sendDatabase();
}

void CDropBoxManager::sendDatabase()
{
    // The progress mapping starts at zero, and token requests are allowed for the length of the
    // send.
    m_progressBase = m_progressFrom = m_progressTo = 0;
    m_tokenRequestAllowed = true;
    if (!m_data || !m_client || !m_transfer)
        return;
    if (m_client->appKey().isEmpty()) {
        emit error(tr_("Dropbox is not set up: no application key."));
        return;
    }
    QPointer<QDropbox> client(m_client);
    QPointer<QDropboxFile> transfer(m_transfer);
    emit progressDropBoxManager(0);
    serveEventsFor(sendPauseMs);

    auto watchdog = std::make_unique<QTimer>();
    watchdog->setSingleShot(true);
    connect(watchdog.get(), &QTimer::timeout, this, &CDropBoxManager::connectError);
    watchdog->start(sendWatchdogMs);

    const QString folder = QString::fromLatin1(kEngineFolder);
    // The folder's metadata proves the service answers. A failure that is not a cancel or a token
    // expiry is reported with the client's error text.
    if (!client->requestMetadataAndWait(folder, true).isValid()) {
        watchdog->stop();
        m_tokenRequestAllowed = false;
        // A service that cannot be reached or answers with a failure stops
        // the send, and the user is told why; a cancel or a sign-in that
        // was asked for needs no word.
        if (client && !client->isAborted() && client->error() != QDropbox::ErrorNone
            && client->error() != QDropbox::ErrorTokenExpired) {
            QString message = translated("Connection ERROR");
            if (!client->errorString().isEmpty())
                message += QLatin1Char('\n') + client->errorString();
            emit error(message);
        }
        return;
    }
    // With no token (for example, a sign-in was requested) the send stops silently.
    if (!client || client->token().isEmpty())
        return;
    emit progressDropBoxManager(0.01);
    serveEventsFor(sendPauseMs);
    // When the folder is missing it is created. A failed creation is reported, but the code
    // carries on.
    if (!client->requestMetadataAndWait(folder, true).isValid()
        && !transfer->createFolder(folder, QString::fromLatin1(kEngineRoot)))
        emit error(translated("Can't create working directory..."));
    watchdog->stop();
    if (!client || client->isAborted() || !transfer)
        return;

    // The image folder sits next to the database file under the database's base name; it is sent
    // only when it exists as a folder.
    const QString dbFolder = m_data->getCFilePath();
    const QString dbPath = dbFolder + QLatin1Char('/') + m_data->getCFileName();
    const QString baseName = DbFolderPaths::baseName(dbPath);
    const QString imageFolder = dbFolder + QLatin1Char('/') + baseName;

    transfer->sessionSwitch = true;
    const QString packetPath = DropboxPacket::packetPath(baseName, m_data->doc.docName, m_data->doc.cfuid);
    transfer->setFilename(packetPath);
    if (!transfer->open(QIODevice::WriteOnly)) {
        emit error(translated("Connection ERROR"));
        return;
    }

    // Every size before anything is uploaded: a file the import could never
    // read is not sent.
    DropboxPacketWriter writer(dbPath, QFileInfo(imageFolder).isDir() ? imageFolder : QString());
    // All sizes are checked before any byte is uploaded. refusedFile names the file that exceeds
    // the import's limit; when none is named the failure is reported as an open error.
    if (!writer.check()) {
        if (!writer.refusedFile().isEmpty())
            emit error(tr_("%1 is too large to be sent to Dropbox.")
                           .arg(QFileInfo(writer.refusedFile()).fileName()));
        else
            emit error(translated("Open DB ERROR"));
        return;
    }
    QFile database(dbPath);
    if (!database.open(QIODevice::ReadOnly)) {
        emit error(translated("Open DB ERROR"));
        return;
    }
    const QList<QFileInfo> files = writer.files();
    qint64 rawSize = database.size();
    for (const QFileInfo &file : files)
        rawSize += file.size();

    const QDropboxAccount account = client->requestAccountInfoAndWait();
    const quint64 allocated = account.getAllocatedSpace();
    const quint64 used = account.getUsedSpace();
    // Bytes against bytes.
    const quint64 freeSpace = allocated > used ? allocated - used : 0;
    // The estimate is 4% above the raw size plus 1 MiB. Example: 50,000,000 raw bytes give
    // 52,000,000 + 1,048,576 = 53,048,576.
    const quint64 estimate = quint64(double(rawSize) * 1.04) + 1048576;
    // Zero free space (no account data, or a full account) asks nothing. Only a known, too-small
    // amount brings up the question.
    if (freeSpace > 0 && freeSpace <= estimate) {
        const QString text = tr_("Dropbox is full") + QLatin1Char('\n') + tr_("Free")
            + QStringLiteral(": ") + CDataFile::sizeToUserStr(freeSpace) + QLatin1Char('\n')
            + tr_("DB size") + QStringLiteral(": ") + CDataFile::sizeToUserStr(estimate)
            + QStringLiteral("\nDo you want to continue?");
        if (!prompts()->askYesNo(tr_("Dropbox is full"), text, qobject_cast<QWidget *>(m_parent)))
            return;
    }
    if (!client || !transfer)
        return;

    // The whole database file is read into memory and packed with its name and the count of files
    // that follow.
    const QByteArray databaseBytes = database.readAll();
    database.close();
    m_sendBuffer = DropboxPacketWriter::headerPiece(m_data->getCFileName(), databaseBytes,
                                                    qint32(files.size()));
    emit setAdvString(tr_("Free") + QStringLiteral(": ") + CDataFile::sizeToUserStr(freeSpace)
                      + QStringLiteral(" / ") + tr_("DB size") + QStringLiteral(": ")
                      + CDataFile::sizeToUserStr(estimate));
    if (m_uploadProgress)
        disconnect(m_uploadProgress);
    m_uploadProgress = connect(transfer, &QDropboxFile::progressDropboxFile, this,
                               &CDropBoxManager::calcProgressUpload);
    // The first flush carries only the header piece, and its upload percentages are mapped onto
    // 0–10. Example: 50 gives 5.
    m_progressTo = 10;
    if (!flushBatch(m_sendBuffer) || !transfer || transfer->abortedFlag) {
        disconnect(m_uploadProgress);
        return;
    }

    m_progressBase = 10;
    emit progressDropBoxManager(10);
    m_progressFrom = 10;
    m_progressTo = 100;
    // The remaining 90 points are shared evenly between the files. Example: 4 files give 22.5
    // each. With no files the loop never runs.
    const double step = 90.0 / double(files.isEmpty() ? 1 : files.size());
    double running = 10;
    for (int i = 0; i < files.size(); ++i) {
        QFile file(files.at(i).absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            emit error(translated("Open DB ERROR"));
            disconnect(m_uploadProgress);
            return;
        }
        m_sendBuffer += DropboxPacketWriter::elementPiece(writer.names().at(i), file.readAll());
        file.close();
        running += step;
        // A batch goes out once the buffer passes sendBatchBytes, and its progress runs from the
        // last flush point to the current running total. Example: from 10, running 55 after two
        // files, upload 50% shows 32.5. Afterwards base and from move to 55.
        if (m_sendBuffer.size() > sendBatchBytes) {
            m_progressTo = running;
            // A failed flush has already dropped the upload mapping in sendFailed.
            if (!flushBatch(m_sendBuffer))
                return;
            m_progressBase = m_progressFrom = running;
        }
        if (!transfer || transfer->abortedFlag) {
            disconnect(m_uploadProgress);
            return;
        }
    }
    if (!m_sendBuffer.isEmpty() && !flushBatch(m_sendBuffer))
        return;
    // Closing the upload commits the packet under its path. Together with getWriteSuccess this
    // decides between the failure message and the success message.
    const bool committed = transfer->closeSending(QString::fromLatin1(kEngineRoot), packetPath);
    m_sendBuffer.clear();
    disconnect(m_uploadProgress);
    if (!transfer || transfer->abortedFlag)
        return;
    emit progressDropBoxManager(100);
    if (!committed || !transfer->getWriteSuccess()) {
        QString message = translated("Synchronization failed");
        if (!transfer->lastErrorText().isEmpty())
            message += QLatin1Char('\n') + transfer->lastErrorText();
        emit error(message);
    } else {
        emit complite(translated("Synchronization successful"));
    }
    m_tokenRequestAllowed = false;
}

// ---- Importing ----

bool CDropBoxManager::sync(const QString &path)
{
    if (!m_transfer)
        return false;
    // Mappings left over from an earlier import are dropped before a new one starts.
    disconnect(m_headProgress);
    disconnect(m_packetProgress);
    if (!m_data)
        return false;
    QPointer<QDropboxFile> transfer(m_transfer);
    // First pass: only the packet's header is read, enough to learn the database it carries.
    m_reader.setHeaderOnly(true);
    m_reader.reset();
    transfer->setFilename(path);
    emit progressDropBoxManager(0);
    emit setProgresTitle(tr_("Get info"));
    // The header pass reports byte counts, which calcProgressDownloadBase turns into percentages.
    m_headProgress = connect(transfer, &QDropboxFile::progressByte, this,
                             &CDropBoxManager::calcProgressDownloadBase);
    m_watchdog.start(headWatchdogMs);
    transfer->streamingSwitch = true;
    const bool opened = transfer->open(QIODevice::ReadOnly);
    // The transfer may be deleted while open() waits; nothing of it may be touched then.
    if (!transfer)
        return false;
    if (!opened) {
        connectError();
        transfer->streamingSwitch = false;
        return false;
    }
    transfer->streamingSwitch = false;
    m_watchdog.stop();
    // Kept for the full download in syncNewDB, which may come later from the path request.
    m_packetPath = path;
    // Empty arguments only close the read; nothing is committed.
    transfer->closeSending(QString(), QString());
    disconnect(m_headProgress);
    if (transfer->abortedFlag)
        return false;
    emit progressDropBoxManager(100);
    serveEventsFor(errorPauseMs);
    const QByteArray head = m_reader.databaseBytes();
    // Without database bytes in the header the import ends without a message.
    if (head.isEmpty())
        return false;

    const QString noImage = m_data->settings ? m_data->settings->imagesPath + QStringLiteral("noimage.png")
                                             : QString();
    CDataFile::sDBFile packetHeader;
    // The packet's header is read from memory to get its database id. Each remembered database is
    // then compared with that id.
    CDataFile::loadDBPreview(QString(), packetHeader, noImage, &head);
    const QString packetId = packetHeader.cfuid;
    int matches = 0;
    QString match;
    const QStringList remembered = m_data->settings ? m_data->settings->databases : QStringList();
    for (const QString &candidate : remembered) {
        CDataFile::sDBFile header;
        if (!packetId.isEmpty() && CDataFile::loadDBPreview(candidate, header, noImage)
            && header.cfuid == packetId) {
            ++matches;
            match = candidate;
        }
    }
    m_pathRequested = true;
    // No match or several matches: the user is asked for a place. The answer comes back through
    // syncNewDB(path, name) with m_pathRequested still true.
    if (matches != 1) {
        // The name carried in the packet comes from outside: a plain name.
        const QString fileName = DbFolderPaths::baseName(DbFolderPaths::plainFileName(m_reader.packetDatabaseName()));
        emit requestPath(packetHeader.docName, fileName);
        return true;
    }
    m_pathRequested = false;
    m_movedPath.clear();
    const QFileInfo matched(match);
    // The folder above the match's own folder. Example: match "/a/Coll.skn/Coll.skn" gives "/a/".
    const QString above = QFileInfo(matched.absolutePath()).absolutePath() + QLatin1Char('/');
    if (!syncNewDB(above, DbFolderPaths::baseName(match), match)) {
        emit progressDropBoxManager(100);
        return false;
    }
    if (!transfer || transfer->abortedFlag)
        return false;
    // The loose case in syncNewDB moves the database; then the new path is opened instead of the
    // match.
    emit openDoc(m_movedPath.isEmpty() ? match : m_movedPath);
    emit complite(translated("Synchronization successful"));
    return true;
}

bool CDropBoxManager::syncNewDB(const QString &path, const QString &dbName)
{
    return syncNewDB(path, dbName, QString());
}

bool CDropBoxManager::importFailed(int failureClass, const QString &target, const QString &package,
                                   const QString &dbName, bool restored)
{
    // The download folder goes in every failure case. Class 0 means the local database was not
    // touched; any other class means the swap failed, and restored tells whether the backup came
    // back already.
    CDataFile::removeDir(target);
    QString message;
    if (failureClass == 0) {
        message = tr_("The packet could not be imported. The database on this computer is unchanged.");
    } else {
        message = restored
            ? tr_("The packet could not be put in place. The database on this computer was restored "
                  "from its backup.")
            : tr_("The packet could not be put in place, and the database could not be restored yet. "
                  "It will be restored when %1 is next opened.")
                  .arg(package + QLatin1Char('/') + dbName + QStringLiteral(".skn"));
    }
    emit error(message);
    return false;
}

bool CDropBoxManager::syncNewDB(const QString &rawPath, const QString &dbName, const QString &foolPath)
{
    if (!m_transfer || !m_data)
        return false;
    QPointer<QDropboxFile> transfer(m_transfer);
    QString path = rawPath;
    const QFileInfo replaced(foolPath);
    // Loose means the replaced database does not sit in a folder named after its file. Example:
    // "/a/Coll.skn" in "/a" is loose, and the work then happens in "/a"; "/a/Coll.skn/Coll.skn" is
    // not loose.
    const bool loose = !foolPath.isEmpty()
        && replaced.fileName() != QFileInfo(replaced.absolutePath()).fileName();
    if (loose)
        path = replaced.absolutePath();
    disconnect(m_packetProgress);
    m_packetProgress = connect(transfer, &QDropboxFile::progressDropboxFile, this,
                               &CDropBoxManager::calcProgressDownloadPacket);
    emit progressDropBoxManager(0);
    serveEventsFor(errorPauseMs);
    emit setProgresTitle(tr_("Downloading"));
    QString name = dbName;
    m_reader.setHeaderOnly(false);
    // Normalizes the path to forward slashes, with one trailing slash and no doubled slashes.
    // Example: "C:\\x\\\\y" becomes "C:/x/y/".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));

    const QString package = path + name + QStringLiteral(".skn");
    QString target = package;
    // A place the user chose that holds a database already: ask first.
    if (m_pathRequested && foolPath.isEmpty() && QFileInfo::exists(package)) {
        const bool replace = prompts()->askYesNo(
            tr_("Dropbox"),
            tr_("%1 exists already. Do you want to replace it with the database from Dropbox?").arg(package),
            qobject_cast<QWidget *>(m_parent));
        if (!replace) {
            disconnect(m_packetProgress);
            return false;
        }
    }
    if (QFileInfo::exists(package)) {
        bool found = false;
        // Up to 100 candidates, numbered 0 to 99. When not loose, the download goes inside the
        // package, for example "/a/Coll.skn/Coll.skn0", and the name stays. When loose, it goes
        // beside the old file as "dbName0.skn", and the name takes the number.
        for (int n = 0; n < 100 && !found; ++n) {
            const QString candidate = loose
                ? QString(path + dbName + QString::number(n) + QStringLiteral(".skn"))
                : QString(package + QLatin1Char('/') + name + QStringLiteral(".skn") + QString::number(n));
            if (!QFileInfo::exists(candidate)) {
                target = candidate;
                if (loose)
                    name = dbName + QString::number(n);
                found = true;
            }
        }
        if (!found) {
            disconnect(m_packetProgress);
            emit error(tr_("No free place for the download was found next to %1. Nothing was changed.")
                           .arg(package));
            return false;
        }
    }
    // The reader writes the database and its images under the target folder with this name.
    m_reader.setTarget(QFileInfo(target), name);

    if (!QDir().mkpath(target) || !QFileInfo(target).isDir()) {
        disconnect(m_packetProgress);
        emit error(tr_("The download folder %1 could not be made. Nothing was changed.").arg(target));
        return false;
    }
    // A cancel before the download starts still removes the new folder through importFailed.
    if (transfer->abortedFlag) {
        disconnect(m_packetProgress);
        return importFailed(0, target, package, dbName);
    }
    // The full download, streamed into the reader as it arrives.
    m_reader.reset();
    transfer->setFilename(m_packetPath);
    transfer->streamingSwitch = true;
    const bool opened = transfer->open(QIODevice::ReadOnly);
    if (!transfer)
        return false;
    transfer->streamingSwitch = false;
    transfer->closeSending(QString(), QString());
    disconnect(m_packetProgress);
    // The downloaded database file and its image folder inside the target.
    const QString td = target + QLatin1Char('/') + name + QStringLiteral(".skn");
    const QString ti = target + QLatin1Char('/') + name;
    // A cancel removes the download silently; a corrupt packet has been reported by the reader
    // already.
    if (transfer->abortedFlag) {
        // A cancel says nothing; a corrupt packet has said so.
        CDataFile::removeDir(target);
        return false;
    }
    // Anything short of a complete packet with its database file present leaves the local database
    // unchanged.
    if (!opened || !m_reader.isComplete() || !QFileInfo(td).isFile())
        return importFailed(0, target, package, dbName);
    emit progressDropBoxManager(100);
    // Sent before the local files are swapped or removed.
    emit lock();
    serveEventsFor(errorPauseMs);

    const QString d = package + QLatin1Char('/') + dbName + QStringLiteral(".skn");
    const QString i = package + QLatin1Char('/') + dbName;
    // In the loose case this equals the downloaded file: the download becomes the database, in a
    // folder of its own.
    const QString newD = path + name + QStringLiteral(".skn/") + name + QStringLiteral(".skn");
    // Replacing in place: the swap puts the downloaded database and images where the old ones
    // were, and each result maps to the matching failure class.
    if (!loose && target != package) {
        DropboxPackageSwap swap(d, td, ti);
        switch (swap.replace()) {
        case DropboxPackageSwap::Result::Replaced:
            break;
        case DropboxPackageSwap::Result::Unchanged:
            return importFailed(0, target, package, dbName);
        case DropboxPackageSwap::Result::RolledBack:
            return importFailed(2, target, package, dbName, true);
        case DropboxPackageSwap::Result::Pending:
            return importFailed(2, target, package, dbName, false);
        }
        CDataFile::removeDir(target);
        CDataFile::fileStep(QStringLiteral("import: download folder removed"));
        // A backup folder that an earlier version of the import left.
        CDataFile::removeDir(package + QStringLiteral("/backUp"));
    } else if (loose) {
        // The remembered entry of the old loose file is pointed at the new place, then the old
        // file, its ".000" companion and its image folder are deleted.
        if (m_data->settings) {
            const int at = m_data->settings->databases.indexOf(foolPath);
            if (at >= 0)
                m_data->settings->databases[at] = newD;
        }
        m_movedPath = newD;
        QFile::remove(foolPath);
        QFile::remove(foolPath + QStringLiteral(".000"));
        CDataFile::removeDir(replaced.absolutePath() + QLatin1Char('/') + DbFolderPaths::baseName(foolPath));
    }
    const QString placed = loose ? newD : d;
    emit addDB(placed);
    // Only a place the user picked is opened here; for a matched database sync() opens it and
    // reports success itself.
    if (m_pathRequested) {
        emit openDoc(placed);
        emit complite(translated("Synchronization successful"));
    }
    return true;
}
