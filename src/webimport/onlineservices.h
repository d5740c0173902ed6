#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class CAppSettings;
class CProgressDialog;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QFile;
class QPushButton;
class QTemporaryFile;
class QUrl;
class QWidget;

// The update check, the update download and the announcements of the maker's
// update server, over the workspace's update and announcement managers.
//
// The server's reply names the latest version and carries announcement
// pages, each opened once (the mark is kept in the settings map). A newer
// version is offered; its disk image is downloaded into a private temporary
// file and handed to the platform, which here moves it into the user's
// download folder for the user to install by hand.
class OnlineServices : public QObject
{
    Q_OBJECT

public:
    // What the services use of the workspace.
    struct Host
    {
        QWidget *window = nullptr; // parent of the boxes
        CAppSettings *settings = nullptr;
        // The managers are asked for when a check goes out.
        std::function<QNetworkAccessManager *()> updateManager;
        std::function<QNetworkAccessManager *()> bannerManager;
        CProgressDialog *progressDialog = nullptr;
        // Pause and resume autosave around a modal command.
        std::function<void()> stopTmr;
        std::function<void()> startTmr;
        // Closes the main window after an installation that succeeded.
        std::function<void()> closeMainWindow;
        // The add-on refresh that follows the announcements at start-up.
        std::function<void()> refreshAddOns;
        // True when a box may show now: no other box or command holds the
        // window. An update reply, whose evaluation may show a box, waits
        // until it is. Unset: at once.
        std::function<bool()> mayShowBox;
    };

    // The boxes shown; the program's message boxes unless replaced.
    struct Boxes
    {
        // "Update Now" 1, "Manual Download" 0, "Close" -1.
        std::function<int(const QString &title, const QString &text)> askUpdate;
        std::function<void(const QString &title, const QString &text)> info;
    };

    // The wait for the first bytes of the update image.
    static constexpr int kFirstBytesWaitMs = 30000;
    // The longest an update or announcement request may take.
    static constexpr int kCheckTimeoutMs = 60000;
    // The longest the whole update image may take; Cancel ends it sooner.
    static constexpr int kImageWaitMs = 60 * 60 * 1000;
    // How often a held update reply asks whether its box may show.
    static constexpr int kHoldPollMs = 100;
    // The most announcement pages one check opens; the others open at a
    // later check.
    static constexpr int kMaxPagesPerCheck = 3;
    // The announcement entries of one reply that are read at all, and the
    // most marks kept: past it, the marks of codes the reply no longer
    // lists go.
    static constexpr int kMaxAnnouncementEntries = 50;
    static constexpr int kMaxAnnouncementMarks = 100;

    OnlineServices(const Host &host, QObject *parent = nullptr);
    ~OnlineServices() override;

    void setBoxes(const Boxes &boxes);
    // The clock of the last-check time and the due test.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setFirstBytesWaitMs(int ms) { m_firstBytesWaitMs = ms; }
    void setCheckWaitMs(int ms) { m_checkWaitMs = ms; }
    void setImageWaitMs(int ms) { m_imageWaitMs = ms; }
    // Why the last check or download failed ("update check: ...",
    // "announcements: ...", "update image: ..."); empty after a success.
    QString lastFault() const { return m_lastFault; }
    // True while the running check is the automatic one: an answer that
    // offers nothing shows nothing.
    bool isSilent() const { return m_bSilent; }
    void setSilent(bool silent) { m_bSilent = silent; }
    bool isDownloading() const { return m_bDownloading; }

    // The update request, the same for both checks: GET of the update-check
    // script with "User-Agent: Check for updates" and the browsers' Accept.
    QNetworkRequest checkRequest() const;

public slots:
    // The start-up order: the update check when due (silent), then the
    // announcements, then the add-on refresh; each starts once the request
    // before it has been answered or failed. The update reply of the
    // schedule is evaluated once the schedule has run (the add-on refresh
    // may show a box of its own) and the window is free for its box.
    void runStartupSchedule();
    // Sends the update request; replyFinished evaluates it.
    void checkForUpdates();
    // Sends the same request for the announcements; replyFinishedBan reads it.
    void checkForBanners();
    void replyFinished(QNetworkReply *reply);
    void replyFinishedBan(QNetworkReply *reply);
    // One announcement entry: true when it is an "#OPENWEB" entry, whether or
    // not a page opened.
    bool tryOpenWeb(const QString &data);
    // Downloads the new version and hands it over; true when it was handed
    // over.
    bool OnDownloadUpdate();
    void setValueUpdateRpogress(qint64 bytes, qint64 bytesTotal);

signals:
    void updateSize(int size);
    void loadedBytes(int bytes);
    // The start-up schedule reached the add-on refresh.
    void addOnRefreshDue();
    // An announcement reply was read (or failed).
    void announcementsRead();

private:
    QNetworkReply *sendCheck(QNetworkAccessManager *manager);
    // Send the check; false when no request went out.
    bool startUpdateCheck(bool scheduled);
    bool startBannerCheck(bool scheduled);
    void offerUpdate();
    void showUpdateError();
    // Streams the image at address into image; why it is not whole, or empty.
    QString downloadImage(QFile &image, const QUrl &address);
    // Hands the stored image to the platform; true when it took it.
    bool handOverImage(QTemporaryFile &image, const QUrl &address);
    // Records why a request of kind failed; a check the user asked for says
    // so in a box.
    void checkFailed(const QString &kind, const QString &fault, bool tellUser);
    // Drops marks of codes not in listed while there are more than the most
    // kept.
    void boundMarks(const QStringList &listed);
    // The scheduled step after the update check and after the announcements.
    void continueSchedule();
    // Evaluates the update replies that came, in order, as soon as no
    // schedule runs and a box may show; until then they are kept and asked
    // again every kHoldPollMs.
    void evaluateHeldReplies();
    // replyFinished with the silent flag of the check that sent the request:
    // an automatic check's reply that waited stays quiet, whatever the user
    // asked for meanwhile.
    void evaluateReply(QNetworkReply *reply, bool silent);

    Host m_host;
    Boxes m_boxes;
    std::function<QDateTime()> m_clock;
    int m_firstBytesWaitMs = kFirstBytesWaitMs;
    int m_checkWaitMs = kCheckTimeoutMs;
    int m_imageWaitMs = kImageWaitMs;
    int m_nPagesOpened = 0;
    QString m_lastFault;
    bool m_bSilent = false;
    bool m_bDownloading = false;
    // 0 no schedule running, 1 waiting for the update reply, 2 for the
    // announcements.
    int m_nScheduleStep = 0;
    QTimer m_downloadStartTimer;
    // Update replies that came and wait for their evaluation, each with the
    // silent flag of the check that sent it.
    struct HeldReply
    {
        QPointer<QNetworkReply> reply;
        bool silent = false;
    };
    QList<HeldReply> m_heldReplies;
    QTimer m_holdTimer;
    bool m_bEvaluating = false;
};
