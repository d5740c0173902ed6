#pragma once

#include "dropboxpacket.h"
#include "qdropboxfileinfo.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class CDataFile;
class DropboxPrompts;
class QDropbox;
class QDropboxFile;

// The transfer engine between the bound database and the user's Dropbox:
// the sign-in (the token lives in the settings), the listing of the packets
// in the folder "Kestrovanimbel", sending the database as a packet, deleting
// packets, and the packet reader of an import. Blocking network waits are
// guarded by watchdogs; results leave through error and complite, and the
// owner shows them. Its questions (the "Dropbox is full" question of a send
// and the replace question of an import) go through its prompts.
class CDropBoxManager : public QObject
{
    Q_OBJECT

public:
    // Waits and watchdogs, in milliseconds; tests shorten them.
    static int listWatchdogMs; // listing and token exchange: 1,500,000
    static int sendWatchdogMs; // the send's connection check: 6,000,000
    static int errorPauseMs; // before "Connection ERROR": 100
    static int sendPauseMs; // at the start of a send: 150
    // A batch of the send goes out once it holds more than this.
    static qint64 sendBatchBytes;

    explicit CDropBoxManager(QObject *parent = nullptr);
    ~CDropBoxManager() override;

    Q_INVOKABLE void init(CDataFile *dat);
    // Where the engine's questions go; null (the default) for the program's
    // question boxes. Not owned.
    void setPrompts(DropboxPrompts *prompts) { m_prompts = prompts; }
    Q_INVOKABLE bool getDataList();
    Q_INVOKABLE bool getDataList(bool showEmptyListErrorMsg);
    Q_INVOKABLE bool getDataListCheckSuccess(bool showEmptyListErrorMsg, bool *success);
    void updateList();
    Q_INVOKABLE QString getLink();
    Q_INVOKABLE void openBrowserLink();
    // True when the service took the code (the token is stored then).
    Q_INVOKABLE bool requestAccessToken(const QString &authCode, bool wait);
    Q_INVOKABLE void requestAccessToken(const QString &authCode);
    void setCodeTokenObtain(const QString &code) { m_code = code; }
    QString getCodeTokenObtain() const { return m_code; }
    void msterSyncCyrBD();
    void msterSyncCyrBDReg();
    Q_INVOKABLE void removePath(const QString &path);
    // The import: the head of the packet, the match against the remembered
    // databases, then syncNewDB into the match or into the place the owner
    // chooses on requestPath.
    Q_INVOKABLE bool sync(const QString &path);
    Q_INVOKABLE bool syncNewDB(const QString &path, const QString &dbName, const QString &foolPath);
    Q_INVOKABLE bool syncNewDB(const QString &path, const QString &dbName);
    static int headWatchdogMs; // the head download: 6,000,000
    Q_INVOKABLE void logOut();
    static QList<QFileInfo> search(const QString &folder);

    QDropboxFile *getDropBoxFile() const { return m_transfer; }
    QDropbox *getPDropBox() const { return m_client; }
    DropboxPacketReader &packetReader() { return m_reader; }
    const QList<QDropboxFileInfo> &packetList() const { return m_packets; }
    bool tokenRequestAllowed() const { return m_tokenRequestAllowed; }
    void setTokenRequestAllowed(bool allowed) { m_tokenRequestAllowed = allowed; }
    CDataFile *dataFile() const { return m_data; }

public slots:
    void cancelConnect();
    void connectError();
    void requestToken();
    void tokenExpired(const QString &k, const QString &s);
    void connectDropBox(const QString &metadata);
    void getData(const QByteArray &dat);
    void setBaseSize(qlonglong size);
    void calcProgressUpload(double val);
    void calcProgressDownloadBase(double val);
    void calcProgressDownloadPacket(double val);
    void calcProgressCopy(double val);

signals:
    void clear();
    void addData(const QString &path, const QString &name, const QString &otherData, bool isCurDb);
    void signalTokenExpired(const QString &link);
    void error(const QString &mes);
    void requestPath(const QString &dbName, const QString &fileName);
    void openDoc(const QString &path);
    void addDB(const QString &path);
    void complite(const QString &message);
    void progressDropBoxManager(double val);
    void setAdvString(const QString &str);
    void setProgresTitle(const QString &title);
    void lock();
    void enabled();

private:
    QString translated(const char *text) const;
    bool sendFailed(const QString &summary);
    bool flushBatch(QByteArray &buffer);
    // Cleans up after a failed import and says what became of the local
    // database: class 0 (nothing touched), 2 (the swap failed part way;
    // restored tells whether the old database is back, otherwise its next
    // open puts it back).
    bool importFailed(int failureClass, const QString &target, const QString &package,
                      const QString &dbName, bool restored = true);
    void sendDatabase();
    // The installed prompts, or the program's question boxes.
    DropboxPrompts *prompts();

    QObject *m_parent = nullptr;
    CDataFile *m_data = nullptr;
    QDropbox *m_client = nullptr;
    QDropboxFile *m_transfer = nullptr;
    QString m_code;
    bool m_tokenRequestAllowed = true;
    bool m_tokenExpired = false;
    int m_listDepth = 0;
    QList<QDropboxFileInfo> m_packets;
    QTimer m_watchdog;
    DropboxPacketReader m_reader;
    QByteArray m_sendBuffer;
    double m_progressBase = 0;
    double m_progressFrom = 0;
    double m_progressTo = 0;
    QMetaObject::Connection m_uploadProgress;
    QMetaObject::Connection m_progressRelay;
    QString m_packetPath;
    bool m_pathRequested = false;
    QString m_movedPath;
    QMetaObject::Connection m_headProgress;
    QMetaObject::Connection m_packetProgress;
    DropboxPrompts *m_prompts = nullptr;
    std::unique_ptr<DropboxPrompts> m_ownPrompts;
};
