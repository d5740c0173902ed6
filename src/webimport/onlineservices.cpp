/*
 * Runs the program's online checks: a start-up schedule that sends an update check and then an
 * announcement check, checks the user starts, and the download and hand-over of an update image.
 * Finished update replies are queued in m_heldReplies and evaluated only when no schedule step is
 * pending and the host allows a box, while announcement replies are handled at once.
 * m_nScheduleStep moves from 0 to 1 to 2 and back to 0, and each finished scheduled reply calls
 * continueSchedule to send the next request. Message boxes go through the replaceable m_boxes
 * callbacks, and each m_host hook is checked for null before use.
 */
#include "onlineservices.h"

#include "cappsettings.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "filehelpers.h"
#include "filemanager.h"
#include "makersite.h"
#include "platformshell.h"
#include "statictranslate.h"
#include "updaterules.h"
#include "webimportlog.h"
#include "webrules.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTemporaryFile>

#include <limits>

namespace {

// Passes a Latin-1 literal through StaticTranslate so every message in this file is translated the
// same way.
QString onlineT(const char *text)
{
    return StaticTranslate::t(QString::fromLatin1(text));
}

// The body of a finished reply and why it cannot be used (empty when it can).
QPair<QByteArray, QString> onlineReplyBody(QNetworkReply *reply)
{
    // The fault is judged from the reply together with its body; an empty fault string means the
    // body can be used.
    const QByteArray body = WebRules::replyBody(reply);
    return { body, WebRules::replyFault(reply, body) };
}

// True when a finished download without a Content-Length has a defined end
// (chunked); one that simply stopped may have been cut anywhere.
bool onlineChunked(QNetworkReply *reply)
{
    // The header is lowered before matching, and a coding list such as "gzip, chunked" also counts
    // because only containment is tested.
    return reply->rawHeader("Transfer-Encoding").trimmed().toLower().contains("chunked");
}

// The fault of a download the user cancelled: it ends without a message.
const char kCancelled[] = "cancelled";

} // namespace

// The clock is a callable, so the due test and the stored last-check time read the same source.
OnlineServices::OnlineServices(const Host &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    // By default both boxes are parented to the host window and use the host settings; setBoxes
    // can replace either one.
    m_boxes.askUpdate = [this](const QString &title, const QString &text) {
        return CInfoDlgWin::showAskMessageUpdateInfo(title, text, m_host.settings, m_host.window);
    };
    m_boxes.info = [this](const QString &title, const QString &text) {
        CInfoDlgWin::showInfoMessageBox(title, text, m_host.settings, m_host.window);
    };
    // The start timer is armed only by downloadImage; the hold timer retries held replies once per
    // kHoldPollMs.
    m_downloadStartTimer.setSingleShot(true);
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(kHoldPollMs);
    connect(&m_holdTimer, &QTimer::timeout, this, &OnlineServices::evaluateHeldReplies);
}

OnlineServices::~OnlineServices() = default;

void OnlineServices::setBoxes(const Boxes &boxes)
{
    // Only callbacks that are set replace the defaults, so a Boxes with just one member set keeps
    // the other default.
    if (boxes.askUpdate)
        m_boxes.askUpdate = boxes.askUpdate;
    if (boxes.info)
        m_boxes.info = boxes.info;
}

QNetworkRequest OnlineServices::checkRequest() const
{
    // Without settings the address is empty, and sendCheck never sends the request in that case.
    QNetworkRequest request(QUrl(m_host.settings ? m_host.settings->getUPDURL() : QString()));
    request.setRawHeader("User-Agent", "Check for updates");
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QNetworkReply *OnlineServices::sendCheck(QNetworkAccessManager *manager)
{
    if (!manager || !m_host.settings)
        return nullptr;
    // A null result means no request went out, and each caller then falls back to its own
    // handling.
    return WebRules::getBounded(
        manager, checkRequest(),
        { WebLimits::updateReplyBytes, m_checkWaitMs, WebLimits::serviceRedirects });
}

void OnlineServices::checkFailed(const QString &kind, const QString &fault, bool tellUser)
{
    // m_lastFault keeps the most recent fault and is cleared again by a successful update
    // evaluation.
    m_lastFault = kind + QStringLiteral(": ") + fault;
    qCDebug(lcWebImport).noquote() << m_lastFault;
    // The command the user pressed says why nothing came of it; the
    // automatic check stays quiet.
    if (tellUser)
        m_boxes.info(onlineT("Update"),
                     onlineT("The update check failed.") + QLatin1Char('\n') + fault);
}

void OnlineServices::runStartupSchedule()
{
    CAppSettings *settings = m_host.settings;
    // The schedule runs only from idle; a second call while a step is pending does nothing.
    if (!settings || m_nScheduleStep != 0)
        return;
    const int interval = settings->updateCheckInterval;
    m_nScheduleStep = 1;
    // The check runs only with a positive interval, and only when UpdateRules finds it due against
    // lastUpdateCheck and the clock's current time.
    if (interval > 0 && UpdateRules::isCheckDue(interval, settings->lastUpdateCheck, m_clock())) {
        qCDebug(lcWebImport) << "update check due";
        m_bSilent = true;
        // When the check starts, its finished handler continues the schedule; when it cannot
        // start, the schedule continues at once.
        if (startUpdateCheck(true))
            return;
    }
    continueSchedule();
}

void OnlineServices::continueSchedule()
{
    // Step 1 moves to 2 and sends the announcement check; when that reply finishes this runs again
    // with step 2 and drops through to the end.
    if (m_nScheduleStep == 1) {
        m_nScheduleStep = 2;
        if (startBannerCheck(true))
            return;
    }
    // Back at idle, the add-on refresh is announced and held update replies may now be evaluated.
    m_nScheduleStep = 0;
    emit addOnRefreshDue();
    if (m_host.refreshAddOns)
        m_host.refreshAddOns();
    evaluateHeldReplies();
}

void OnlineServices::evaluateHeldReplies()
{
    // One evaluation at a time: its box runs a loop of its own.
    if (m_bEvaluating)
        return;
    while (!m_heldReplies.isEmpty()) {
        // While the schedule is mid-run or the host refuses a box, the queue is left intact and
        // the hold timer retries later.
        if (m_nScheduleStep != 0 || (m_host.mayShowBox && !m_host.mayShowBox())) {
            m_holdTimer.start();
            return;
        }
        const HeldReply held = m_heldReplies.takeFirst();
        if (!held.reply)
            continue;
        // evaluateReply may show a box with its own event loop; the flag makes re-entries from the
        // timer or a finished reply return at once, leaving their reply queued.
        m_bEvaluating = true;
        evaluateReply(held.reply, held.silent);
        m_bEvaluating = false;
    }
}

void OnlineServices::checkForUpdates()
{
    // Starting fails without a manager, without settings, or when WebRules refuses the request;
    // the failure shows a box unless m_bSilent is set.
    if (!startUpdateCheck(false))
        checkFailed(QStringLiteral("update check"), QStringLiteral("no update address"),
                    !m_bSilent);
}

void OnlineServices::checkForBanners()
{
    startBannerCheck(false);
}

bool OnlineServices::startUpdateCheck(bool scheduled)
{
    QNetworkReply *reply = sendCheck(m_host.updateManager ? m_host.updateManager() : nullptr);
    if (!reply)
        return false;
    connect(reply, &QNetworkReply::finished, this, [this, reply, scheduled] {
        // The next request of the start-up goes out at once; the evaluation,
        // which may show a box, waits for a free window (the database page
        // may be up with a box of its own, or a command run).
        m_heldReplies.append({ reply, m_bSilent });
        if (scheduled)
            continueSchedule();
        else
            evaluateHeldReplies();
    });
    return true;
}

bool OnlineServices::startBannerCheck(bool scheduled)
{
    QNetworkReply *reply = sendCheck(m_host.bannerManager ? m_host.bannerManager() : nullptr);
    if (!reply)
        return false;
    connect(reply, &QNetworkReply::finished, this, [this, reply, scheduled] {
        // Announcement replies skip the hold queue and are evaluated as soon as they finish.
        replyFinishedBan(reply);
        if (scheduled)
            continueSchedule();
    });
    return true;
}

void OnlineServices::replyFinished(QNetworkReply *reply)
{
    evaluateReply(reply, m_bSilent);
}

void OnlineServices::evaluateReply(QNetworkReply *reply, bool silent)
{
    if (!reply)
        return;
    // deleteLater keeps the reply readable for the rest of this evaluation.
    reply->deleteLater();
    // The host timer is paused during evaluation and restarted at the end on every path past the
    // null check.
    if (m_host.stopTmr)
        m_host.stopTmr();
    const auto [body, fault] = onlineReplyBody(reply);
    const QStringList fields = UpdateRules::replyFields(body);
    if (!fault.isEmpty()) {
        checkFailed(QStringLiteral("update check"), fault, !silent);
    } else if (!UpdateRules::isAnswer(fields)) {
        checkFailed(QStringLiteral("update check"), QStringLiteral("the reply is no update answer"),
                    !silent);
    } else if (m_host.settings) {
        m_lastFault.clear();
        m_host.settings->lastUpdateCheck = m_clock();
        // Field 0 carries the offered version, which is compared with the running version from
        // getKNVER.
        if (UpdateRules::isNewerVersion(fields.at(0), getKNVER()))
            offerUpdate();
        else if (!silent)
            m_boxes.info(onlineT("Update"), onlineT("Your software is up to date"));
    }
    if (m_host.startTmr)
        m_host.startTmr();
}

void OnlineServices::offerUpdate()
{
    const QString title = QStringLiteral("Tavrin Varozo Kestrovanimbel ") + onlineT("Update");
    const QString text = onlineT("New version of Tavrin Varozo Kestrovanimbel available for download")
        + QStringLiteral("\r\n") + onlineT("Would you like to update?");
    // An answer of 1 downloads inside the program, 0 opens the download page on the web site, and
    // any other answer does nothing.
    const int answer = m_boxes.askUpdate(title, text);
    if (answer == 1) {
        OnDownloadUpdate();
    } else if (answer == 0) {
        const QUrl page = MakerSite::webSiteUrl(m_host.settings)
                              .resolved(QUrl(QStringLiteral("skndownload.html")));
        QDesktopServices::openUrl(page);
    }
}

void OnlineServices::replyFinishedBan(QNetworkReply *reply)
{
    if (!reply)
        return;
    reply->deleteLater();
    const auto [body, fault] = onlineReplyBody(reply);
    if (!fault.isEmpty()) {
        checkFailed(QStringLiteral("announcements"), fault, false);
        emit announcementsRead();
        return;
    }
    const QStringList fields = UpdateRules::replyFields(body);
    // A reply of endless entries opens a few pages and keeps a bounded
    // number of marks.
    const int last = qMin<int>(fields.size(), 2 + kMaxAnnouncementEntries);
    // The page count starts again for each reply, and tryOpenWeb raises it.
    m_nPagesOpened = 0;
    QStringList listed;
    for (int i = 2; i < last; ++i) {
        // Only valid entries are listed, which protects their marks from trimming in boundMarks.
        if (tryOpenWeb(fields.at(i)))
            listed.append(UpdateRules::parseAnnouncement(fields.at(i)).code);
    }
    boundMarks(listed);
    emit announcementsRead();
}

bool OnlineServices::tryOpenWeb(const QString &data)
{
    const UpdateRules::Announcement announcement = UpdateRules::parseAnnouncement(data);
    if (!announcement.valid)
        return false;
    // Without settings an entry counts as valid but is neither marked nor opened.
    if (!m_host.settings)
        return true;
    const QString key = UpdateRules::announcementKey(announcement.code);
    QMap<QString, QString> &marks = m_host.settings->reservedMap;
    // Entries already marked as shown are skipped; the rest are marked even when their address
    // cannot be opened, so they are not tried again.
    if (marks.value(key) != UpdateRules::shownMark()) {
        // Only web pages: a reply never opens local files or other handlers.
        const QUrl page = UpdateRules::openableAddress(announcement.address);
        if (page.isValid()) {
            // Past the pages of this check the entry stays unmarked and
            // opens at a later one.
            if (m_nPagesOpened >= kMaxPagesPerCheck)
                return true;
            ++m_nPagesOpened;
        }
        marks.insert(key, UpdateRules::shownMark());
        if (page.isValid())
            QDesktopServices::openUrl(page);
    }
    return true;
}

void OnlineServices::boundMarks(const QStringList &listed)
{
    if (!m_host.settings)
        return;
    QMap<QString, QString> &marks = m_host.settings->reservedMap;
    // The key of an empty code serves as the prefix shared by every announcement key.
    const QString prefix = UpdateRules::announcementKey(QString());
    QStringList keys;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        if (it.key().startsWith(prefix))
            keys.append(it.key());
    }
    QSet<QString> kept;
    for (const QString &code : listed)
        kept.insert(UpdateRules::announcementKey(code));
    // Unlisted marks are removed in QMap key order until the cap is met; with 12 marks, a cap of
    // 10 and 3 listed, the first two unlisted keys go, and if listed marks alone exceed the cap
    // the count stays above it.
    int count = keys.size();
    for (const QString &key : qAsConst(keys)) {
        if (count <= kMaxAnnouncementMarks)
            break;
        if (kept.contains(key))
            continue;
        marks.remove(key);
        --count;
    }
}

void OnlineServices::setValueUpdateRpogress(qint64 bytes, qint64 bytesTotal)
{
    // The first progress report means bytes have arrived, so the first-bytes timer in
    // downloadImage stops.
    m_downloadStartTimer.stop();
    // The bar counts in bytes while the sizes fit, else in kilobytes.
    while (bytesTotal + 1 > std::numeric_limits<int>::max()) {
        bytesTotal /= 1024;
        bytes /= 1024;
    }
    emit updateSize(int(bytesTotal + 1));
    emit loadedBytes(int(bytes));
}

void OnlineServices::showUpdateError()
{
    m_boxes.info(onlineT("Error"), onlineT("Update error"));
}

bool OnlineServices::OnDownloadUpdate()
{
    // Refuses re-entry while a download runs, since the nested loop below keeps handling events.
    if (m_bDownloading || !m_host.settings)
        return false;
    m_bDownloading = true;
    CProgressDialog *dialog = m_host.progressDialog;
    // The guard turns null if the dialog is destroyed during the nested loop, so the cleanup below
    // never touches a deleted dialog.
    QPointer<CProgressDialog> dialogGuard(dialog);
    if (dialog) {
        dialog->m_bCanceled = false;
        dialog->setLabelText(onlineT("Downloading") + QStringLiteral("..."));
        dialog->setRange(0, 100);
        dialog->setValue(0);
        dialog->setEnabled(true);
        dialog->show();
        connect(this, &OnlineServices::updateSize, dialog,
                qOverload<int>(&CProgressDialog::setMaximum));
        connect(this, &OnlineServices::loadedBytes, dialog,
                qOverload<int>(&CProgressDialog::setValue));
    }

    // The body goes into a private file of the program's own temporary
    // folder as it arrives.
    QTemporaryFile image(getTmpPath() + QStringLiteral("/update-XXXXXX.dmg"));
    const QUrl address(m_host.settings->getDOWNLOAD_UPDATE_URL());
    QString fault
        = image.open() ? downloadImage(image, address) : QStringLiteral("no temporary file");
    // A failed flush counts as a write fault, so a partly written image is never handed over.
    if (fault.isEmpty() && !image.flush())
        fault = QStringLiteral("the image could not be written");
    image.close();
    if (!fault.isEmpty())
        m_lastFault = QStringLiteral("update image: ") + fault;

    if (dialogGuard) {
        disconnect(this, nullptr, dialogGuard, nullptr);
        dialogGuard->hide();
    }

    const bool handedOver = fault.isEmpty() && handOverImage(image, address);
    // A cancelled download ends without a box; every other failure shows a single error box.
    if (!handedOver && fault != QLatin1String(kCancelled))
        showUpdateError();
    m_bDownloading = false;
    return handedOver;
}

QString OnlineServices::downloadImage(QFile &image, const QUrl &address)
{
    // The manager lives only for this call, so the reply it owns is gone once the function
    // returns.
    QNetworkAccessManager manager;
    // No extra headers but the encoding: the image is counted as it comes.
    const qint64 maxBytes = WebLimits::updateImageBytes;
    QNetworkReply *reply
        = WebRules::getBounded(&manager, QNetworkRequest(address),
                               { maxBytes, m_imageWaitMs, WebLimits::serviceRedirects });
    if (!reply)
        return QStringLiteral("address refused");
    QString fault;
    qint64 written = 0;
    // Every byte received is counted, even after a fault, and a false return ends the wait.
    const auto store = [&](const QByteArray &chunk) {
        written += chunk.size();
        if (written > maxBytes)
            fault = QStringLiteral("reply larger than ") + QString::number(maxBytes)
                + QStringLiteral(" bytes");
        else if (image.write(chunk) != chunk.size())
            fault = QStringLiteral("the image could not be written");
        return fault.isEmpty();
    };
    // The image goes to the file as it arrives, never whole in memory.
    reply->setReadBufferSize(1024 * 1024);
    connect(reply, &QNetworkReply::downloadProgress, this, &OnlineServices::setValueUpdateRpogress);
    QEventLoop loop;
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (!store(reply->readAll()))
            loop.quit();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (m_host.progressDialog)
        connect(m_host.progressDialog, &CProgressDialog::canceled, &loop, [&] {
            fault = QLatin1String(kCancelled);
            loop.quit();
        });
    // If no progress arrives within m_firstBytesWaitMs, the wait ends with this fault.
    connect(&m_downloadStartTimer, &QTimer::timeout, &loop, [&] {
        fault = QStringLiteral("no bytes within ") + QString::number(m_firstBytesWaitMs)
            + QStringLiteral(" ms");
        loop.quit();
    });
    m_downloadStartTimer.start(m_firstBytesWaitMs);
    // A reply that has already finished emitted finished before this loop existed, and exec would
    // then never return.
    if (!reply->isFinished())
        loop.exec();
    m_downloadStartTimer.stop();
    disconnect(&m_downloadStartTimer, nullptr, &loop, nullptr);
    // Drains bytes still buffered after the loop ended on finished.
    if (fault.isEmpty() && reply->bytesAvailable() > 0)
        store(reply->readAll());
    // Later progress reports no longer reach the dialog.
    disconnect(reply, nullptr, this, nullptr);

    // Only a whole 2xx body counts: one that came with its length and all of
    // it, or chunked to its last chunk. A body that simply stopped without a
    // length may have been cut anywhere and is not handed over.
    if (fault.isEmpty())
        fault = reply->isFinished() ? WebRules::replyFault(reply, written)
                                    : QStringLiteral("no whole reply");
    if (fault.isEmpty()) {
        // For example, a Content-Length of 1000 with 998 bytes written fails as not of its
        // announced length.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (written == 0)
            fault = QStringLiteral("empty body");
        else if (length.isValid() && length.toLongLong() != written)
            fault = QStringLiteral("body not of its announced length");
        else if (!length.isValid() && !onlineChunked(reply))
            fault = QStringLiteral("reply without a length");
    }
    // Ends a reply still running after a cancel, a timeout or a size fault, before its manager is
    // destroyed.
    reply->abort();
    return fault;
}

bool OnlineServices::handOverImage(QTemporaryFile &image, const QUrl &address)
{
    const QString name = QFileInfo(address.path()).fileName();
    const PlatformShell::UpdateImageHandOver result
        = PlatformShell::installUpdateImage(image.fileName(), name);
    // An empty location means the platform took nothing, so the temporary file is still removed as
    // usual.
    if (result.location.isEmpty())
        return false;
    // The image now stays on disk at the location the platform reported.
    image.setAutoRemove(false);
    // When installed, the host closes the main window; otherwise the folder is revealed and the
    // user is told where the image is.
    if (result.installed) {
        if (m_host.closeMainWindow)
            m_host.closeMainWindow();
    } else {
        FileManager::revealFolder(QFileInfo(result.location).absolutePath());
        m_boxes.info(onlineT("Update"),
                     onlineT("The new version was downloaded to:") + QLatin1Char('\n')
                         + result.location + QLatin1Char('\n')
                         + onlineT("Quit the program and install it from there."));
    }
    return true;
}
