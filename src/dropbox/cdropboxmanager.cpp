#include "cdropboxmanager.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdropboxmanagerdlg.h"
#include "cinfodlgwin.h"
#include "dbfolderpaths.h"
#include "dropboxlog.h"
#include "qdropbox.h"
#include "qdropboxfile.h"
#include "statictranslate.h"

#include <QDataStream>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QWidget>

#include <cmath>
#include <memory>

namespace {

const char kEngineFolder[] = "Kestrovanimbel";
const char kEngineRoot[] = "dropbox";

} // namespace

int CDropBoxManager::listWatchdogMs = 1500000;
int CDropBoxManager::sendWatchdogMs = 6000000;
int CDropBoxManager::errorPauseMs = 100;
int CDropBoxManager::sendPauseMs = 150;
qint64 CDropBoxManager::sendBatchBytes = 10000000;

CDropBoxManager::CDropBoxManager(QObject *parent)
    : QObject(parent)
    , m_parent(parent)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &CDropBoxManager::connectError);
    connect(&m_reader, &DropboxPacketReader::dataArrived, &m_watchdog, &QTimer::stop);
    connect(&m_reader, &DropboxPacketReader::error, this, &CDropBoxManager::error);
}

CDropBoxManager::~CDropBoxManager() = default;

QString CDropBoxManager::translated(const char *text) const
{
    return m_data ? tr_(text) : QString::fromUtf8(text);
}

void CDropBoxManager::init(CDataFile *dat)
{
    m_data = dat;
    if (!dat)
        return;
    // The earlier client and transfer go once nothing of theirs waits.
    QDropbox *oldClient = m_client;
    QDropboxFile *oldTransfer = m_transfer;
    CAppSettings *settings = dat->settings;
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
    m_progressRelay = connect(m_transfer, &QDropboxFile::progressDropboxFile, this,
                              &CDropBoxManager::progressDropBoxManager);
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
    if (!m_tokenRequestAllowed)
        return;
    if (m_data && m_data->settings) {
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
    m_tokenExpired = true;
    const QString link = m_client ? m_client->authorizeLink().toString() : QString();
    // The owner runs its login window inside this emission.
    emit signalTokenExpired(link);
    m_tokenRequestAllowed = false;
    m_progressBase = 0;
}

void CDropBoxManager::requestAccessToken(const QString &authCode)
{
    requestAccessToken(authCode, true);
}

void CDropBoxManager::requestAccessToken(const QString &authCode, bool wait)
{
    if (!m_data || !m_client)
        return;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, &CDropBoxManager::connectError);
    watchdog.start(listWatchdogMs);
    if (m_client->requestAccessTokenAndWait(authCode, wait)) {
        watchdog.stop();
        if (m_data->settings) {
            m_data->settings->dropboxToken = m_client->token();
            m_data->settings->dropboxTokenSecret = m_client->tokenSecret();
        }
        getDataListCheckSuccess(true, nullptr);
    }
    watchdog.stop();
}

void CDropBoxManager::logOut()
{
    if (!m_client)
        return;
    m_client->logOut();
    if (m_data && m_data->settings) {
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
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_listDepth);
    const bool nested = m_listDepth > 1;
    m_tokenRequestAllowed = true;
    if (!nested)
        m_tokenExpired = false;
    m_packets.clear();
    emit clear();
    if (!m_client || m_client->isAborted())
        return true;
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
    if (!client || client->isAborted()) {
        m_watchdog.stop();
        // A sign-in window that was cancelled ends the listing with nothing.
        if (m_tokenExpired && CDropBoxManagerDlg::wasLoginCanceled(true))
            return false;
        return true;
    }
    if (m_packets.isEmpty()) {
        m_watchdog.start(listWatchdogMs);
        m_packets = client->requestListFolderAndWait(QString::fromLatin1(kEngineFolder), false).contents();
    }
    m_watchdog.stop();
    if (success)
        *success = client->getRequestListFolderSuccess();
    if (!m_packets.isEmpty()) {
        if (showEmptyListErrorMsg)
            updateList();
        return true;
    }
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
    for (const QDropboxFileInfo &packet : qAsConst(m_packets)) {
        const QString path = packet.getPathDisplay();
        if (!path.endsWith(QLatin1String(".sknsync"), Qt::CaseSensitive))
            continue;
        const bool current = !id.isEmpty() && path.endsWith(id + QStringLiteral(".sknsync"));
        QString name = path.section(QLatin1Char('/'), -1);
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name = name.left(dot);
        QString packetId = name;
        const int underscore = name.lastIndexOf(QLatin1Char('_'));
        if (underscore >= 0) {
            packetId = name.mid(underscore + 1);
            name = name.left(underscore);
        }
        const QString details = packet.getClientModified().toLocalTime().toString(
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
    emit progressDropBoxManager(100);
    cancelConnect();
    pause(errorPauseMs);
    emit error(translated("Connection ERROR"));
    m_watchdog.stop();
}

void CDropBoxManager::pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<QFileInfo> CDropBoxManager::search(const QString &folder)
{
    return DropboxPacket::search(folder);
}

// ---- Packet reader and progress ----

void CDropBoxManager::getData(const QByteArray &dat)
{
    m_watchdog.stop();
    m_reader.getData(dat);
}

void CDropBoxManager::setBaseSize(qlonglong size)
{
    m_reader.setBaseSize(size);
}

void CDropBoxManager::calcProgressUpload(double val)
{
    if (std::isnan(val) || val == 0 || m_progressBase < 0 || m_progressFrom < 0)
        return;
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
    const qint64 expected = m_reader.expectedDatabaseSize();
    if (expected <= 0) {
        if (val > 0 && val < 100)
            emit progressDropBoxManager(val);
        return;
    }
    const int percent = int(100.0 / double(expected) * val);
    if (percent >= 1 && percent <= 99)
        emit progressDropBoxManager(percent);
}

void CDropBoxManager::calcProgressDownloadPacket(double val)
{
    if (m_transfer && m_transfer->abortedFlag)
        return;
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
    pause(sendPauseMs);

    auto watchdog = std::make_unique<QTimer>();
    watchdog->setSingleShot(true);
    connect(watchdog.get(), &QTimer::timeout, this, &CDropBoxManager::connectError);
    watchdog->start(sendWatchdogMs);

    const QString folder = QString::fromLatin1(kEngineFolder);
    if (!client->requestMetadataAndWait(folder, true).isValid()) {
        watchdog->stop();
        m_tokenRequestAllowed = false;
        return;
    }
    if (!client || client->token().isEmpty())
        return;
    emit progressDropBoxManager(0.01);
    pause(sendPauseMs);
    if (!client->requestMetadataAndWait(folder, true).isValid()
        && !transfer->createFolder(folder, QString::fromLatin1(kEngineRoot)))
        emit error(translated("Can't create working directory..."));
    watchdog->stop();
    if (!client || client->isAborted() || !transfer)
        return;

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
    const quint64 estimate = quint64(double(rawSize) * 1.04) + 1048576;
    if (freeSpace > 0 && freeSpace <= estimate) {
        const QString text = tr_("Dropbox is full") + QLatin1Char('\n') + tr_("Free")
            + QStringLiteral(": ") + CDataFile::sizeToUserStr(freeSpace) + QLatin1Char('\n')
            + tr_("DB size") + QStringLiteral(": ") + CDataFile::sizeToUserStr(estimate)
            + QStringLiteral("\nDo you want to continue?");
        const int answer = CInfoDlgWin::showAskMessageBox(tr_("Dropbox is full"), text, m_data->settings,
                                                          qobject_cast<QWidget *>(m_parent));
        if (answer != 0)
            return;
    }
    if (!client || !transfer)
        return;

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
    m_progressTo = 10;
    if (!flushBatch(m_sendBuffer) || !transfer || transfer->abortedFlag) {
        disconnect(m_uploadProgress);
        return;
    }

    m_progressBase = 10;
    emit progressDropBoxManager(10);
    m_progressFrom = 10;
    m_progressTo = 100;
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
        if (m_sendBuffer.size() > sendBatchBytes) {
            m_progressTo = running;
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
