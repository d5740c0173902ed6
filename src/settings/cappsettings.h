#pragma once

#include "stringscrambler.h"
#include "userprompts.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QStringList>

class CAppStyle;

// The application-wide settings: the user's preferences, the program's
// folders, the style object and the settings file "sknset.cfg".
//
// The preference members are public; other parts of the program read and
// write them directly and then call saveSettings. The object owns the style
// object and, until setPrompts is called, a silent prompt interface.
class CAppSettings : public QObject
{
    Q_OBJECT

public:
    explicit CAppSettings(QObject *parent = nullptr);
    ~CAppSettings() override;

    // Reads the settings file from localDataPath. A missing, foreign or
    // damaged file leaves the preferences at their current values and the
    // database list empty. Always switches the style to theme 0 and loads the
    // translation of the saved language.
    void loadSettings();

    // Writes the settings file through a temporary file that replaces the old
    // one, readable by the user only (it holds the Dropbox tokens). Creates
    // localDataPath when missing. On failure the old file stays as it was and
    // the result is false. Call loadSettings or getLocalDataPath first.
    bool saveSettings();

    // Remembers a database path ("\" becomes "/") unless it is already known;
    // a new path is saved at once when saveNow is set.
    void addDatabase(QString path, bool saveNow);
    // Forgets the first entry equal to path, then saves.
    void removeDatabase(const QString &path);
    // Remembers every "*.skn" entry of the folder, first as a database in a
    // folder of its own name (folder/E/E), then as folder/E. Does not save.
    void findDatabases(QString folder);

    // Rebuilds languageNames and languageFiles from "languages/lang.cfg" in
    // knDataPath; both stay as they were when the list cannot be read.
    void loadLangsList();

    // localDataPath, set from getSettingsLocationFolder when still empty.
    QString getLocalDataPath();
    void initLocalDataPath();

    // The user's Documents location + "/Tavrin Kestrovanimbel Docs/"; the
    // argument is not used.
    static QString getDefaultDocFolder(const QString &unused);
    // Stores getDefaultDocFolder in folder; always true.
    bool getDefaultFolder(QString &folder);

    // The update-check script and the installer image on the maker's servers.
    // The server addresses can be replaced through updateServerUrl and
    // webSiteUrl or the variables KN_UPDATE_SERVER_URL and KN_WEB_SITE_URL;
    // the map service through mapServiceUrl or KN_MAP_SERVICE_URL.
    QString getUPDURL();
    QString getDOWNLOAD_UPDATE_URL();

    // True when the path exists and is a file, not a folder.
    static bool isFileExists(const QString &path);
    // Deletes the path when it exists and is a file.
    static void removeFileIfExist(const QString &path);

    // The prompt interface the lower layers use for messages and progress.
    // Never null; not owned. Passing nullptr returns to the silent default.
    UserPrompts *prompts() const;
    void setPrompts(UserPrompts *prompts);

    // The string scrambler of database passwords. They use no preference, only
    // scramblerKey.
    //
    // XORs the RC4 keystream of key into buffer, in place.
    static void prepareStr(char *buffer, unsigned int length, char *key, unsigned int keyLength);
    // Replaces text by its scrambled form; always true.
    bool eString(QString &text, const QString &key) const;
    // Replaces a scrambled text by its plain text. False when the text has
    // fewer than 8 characters (text unchanged) or does not check out under the
    // key (text emptied).
    bool dString(QString &text, const QString &key) const;

    // Members, in the order of the settings object; the comment gives the
    // value's position in the settings file.
    QString localDataPath; // the per-user data folder, ending with "/"
    double pageMarginLeft = 0.3; // 31, inches
    double pageMarginRight = 0.3; // 32
    double pageMarginTop = 0.3; // 33
    double pageMarginBottom = 1.0; // 34
    qint32 pageMarginsVersion = 0; // 36
    bool refreshPreviewLayouts = true; // 38
    bool firstRun = true; // no settings file read yet, or saving found none
    qint32 backupCount = 0; // 12; 0 turns automatic backups off
    QString backupFolder; // 3; "/" separators and a trailing "/"
    qint32 windowX = 10; // 7
    qint32 windowY = 20; // 8
    qint32 windowWidth = 1024; // 9; -5 maximised, -7 full screen
    qint32 windowHeight = 650; // 10
    qint32 workspaceLayout = 2; // 13
    qint32 splitterSizes[4] = { 100, 600, 300, 300 }; // 14-17
    bool savePosition = false; // 6
    bool hideDatabasePath = false; // 26
    qint32 startState = 2; // 18
    qint32 autosaveMinutes = 3; // 11; 0 turns autosave off
    qint32 updateCheckInterval = 1; // 21; 1 daily, 2 weekly, 3 monthly, 0 never
    QString language; // 4; empty means the built-in English texts
    QStringList databases; // 19; full paths with "/", no duplicates
    QDateTime lastUpdateCheck; // 20
    QStringList reservedList; // 22
    QList<QByteArray> reservedByteArrays; // 23
    QByteArray reservedBytes; // 24
    QMap<QString, QString> reservedMap; // 25
    double textScale = 1.0; // 29; 1 normal, 1.5 large, 2 big
    qint8 copyFilesChoice = 0; // 30; 0 ask, 1 copy, 2 shortcut
    QString dropboxToken; // 27
    QString dropboxTokenSecret; // 28
    CAppStyle *style = nullptr; // owned; its theme index is position 5
    QString knDataPath; // the resource folder, ending with "/"
    QString templatesPath; // knDataPath + "templates/"
    QString imagesPath; // knDataPath + "images/"
    QStringList languageNames; // from the language list, in file order
    QStringList languageFiles; // full paths, index-aligned with languageNames
    QString reservedText; // 35
    qint32 screenNumber = -1; // screen of the main window; not stored

    // The values database passwords are scrambled with. Part of the database
    // file format, never stored in the settings file and never logged.
    StringScrambler::ScramblerKey scramblerKey = StringScrambler::ScramblerKey::builtIn();

    // Base addresses of the maker's update server and web site, and of the
    // web-map service that locations link to; not stored.
    QString updateServerUrl;
    QString webSiteUrl;
    QString mapServiceUrl;
    // The map service used when no settings object is at hand.
    static QString defaultMapServiceUrl();
    // The Colnect picture server whose "/images" path the picture downloads
    // shorten; KN_COLNECT_IMAGE_URL replaces it.
    QString colnectImageUrl;
    // Base addresses of the Colnect and Amazon sites and the start page of
    // the web search tab; KN_COLNECT_URL, KN_AMAZON_URL and
    // KN_WEB_SEARCH_START_URL replace them. Not stored.
    QString colnectBaseUrl;
    QString amazonBaseUrl;
    QString webSearchStartUrl;
    // The eBay and Delcampe sites of the web search tab, as MarketplaceLinks
    // has them (KN_EBAY_COM_URL, KN_DELCAMPE_URL). Not stored.
    QString ebayBaseUrl;
    QString delcampeBaseUrl;
    // The maker's stamp identification program (Vondrel), from
    // KN_VONDREL_PATH; empty when it is not installed. Not stored.
    QString vondrelPath;
    static QString defaultColnectImageUrl();
    // The Colnect site used when no settings object is at hand.
    static QString defaultColnectUrl();

    // Dropbox: the API, content and web hosts (KN_DROPBOX_API_URL,
    // KN_DROPBOX_CONTENT_URL, KN_DROPBOX_WEB_URL replace them; plain http is
    // taken only for a loopback host). Not stored.
    QString dropboxApiUrl;
    QString dropboxContentUrl;
    QString dropboxWebUrl;
    static QString defaultDropboxApiUrl();
    static QString defaultDropboxContentUrl();
    static QString defaultDropboxWebUrl();
    // The application key registered with Dropbox: KN_DROPBOX_APP_KEY when
    // set, else the settings map's entry "dropboxAppKey", else the key the
    // program was built with (often none). Empty means Dropbox is not set up.
    QString dropboxAppKey() const;
    // True for an https address, or an http one on a loopback host.
    static bool isSecureOrLoopback(const QUrl &url);

private:
    mutable SilentPrompts m_silentPrompts;
    UserPrompts *m_prompts = nullptr;
};

// The per-user data folder, ending with "/".
QString getSettingsLocationFolder();

// Hooks for sandboxed file access; there is no sandbox, so they do nothing.
void *allowDBAccess(const QString &path);
void stopDBAccess(void *handle);
