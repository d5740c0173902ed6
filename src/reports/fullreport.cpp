#include "fullreport.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "citempreview.h"
#include "cprogressdialog.h"
#include "cwebpage.h"
#include "eventwaits.h"
#include "filehelpers.h"
#include "gridrecordrows.h"
#include "reportprogressbox.h"
#include "reportprompts.h"
#include "reportslog.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QStringView>
#include <QWebEngineSettings>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString &fullReportSeparator()
{
    static const QString text
        = QStringLiteral("</div><div style=\"page-break-before:always; \"></div>");
    return text;
}

// The viewport tag up to its end, which a template writes as ">" or " />".
const QString &fullReportViewportTag()
{
    static const QString text
        = QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, "
                         "initial-scale=1.0; maximum-scale=4.0;\"");
    return text;
}

// The body of the onload handler that prints the page.
const QString &fullReportPrintHandler()
{
    static const QString text
        = QStringLiteral(" setTimeout( function() { window.print(); }, 300);");
    return text;
}

// The longest text the hidden page is handed: the engine refuses a page
// whose data address (the text percent-encoded) passes 2 MB.
constexpr int kFullReportPageLimit = 2 * 1024 * 1024;

bool fullReportFitsPage(const QString &html)
{
    if (html.isEmpty() || html.size() > kFullReportPageLimit)
        return false;
    const QByteArray utf8 = html.toUtf8();
    if (utf8.size() > kFullReportPageLimit)
        return false;
    return utf8.toPercentEncoding().size() + 64 < kFullReportPageLimit;
}

// The print script's texts: what replaces "<body", "</head>" and the
// pages' script policy (which then lets exactly the print handler run,
// named by its hash).
struct FullReportScriptTexts
{
    QString body;
    QString head;
    QString policy;
};

const FullReportScriptTexts &fullReportScriptTexts()
{
    static const FullReportScriptTexts texts = [] {
        FullReportScriptTexts t;
        t.body = QLatin1String("<body onload=\"") + fullReportPrintHandler()
            + QLatin1String("\" ");
        t.head = QStringLiteral("<style type=\"text/css\">@page {margin: 0mm;}</style></head>");
        t.policy = QLatin1String("content=\"script-src 'unsafe-hashes' 'sha256-")
            + QString::fromLatin1(QCryptographicHash::hash(fullReportPrintHandler().toUtf8(),
                                                           QCryptographicHash::Sha256)
                                      .toBase64())
            + QLatin1String("';");
        return t;
    }();
    return texts;
}

// Hands page to write in consecutive pieces, with its print script: every
// "<body" and "</head>" replaced, the script policy of its "<meta" tags
// opened to the print handler and, without keepViewport, its viewport tag
// left out. One pass over the page's tags and no copy of the page.
template <typename Write>
void fullReportWritePage(const QString &page, bool keepViewport, Write &&write)
{
    static const QLatin1String body("<body");
    static const QLatin1String head("</head>");
    static const QLatin1String meta("<meta");
    static const QLatin1String policy("content=\"script-src 'none';");
    const FullReportScriptTexts &texts = fullReportScriptTexts();
    const QString &viewport = fullReportViewportTag();
    const QChar *text = page.constData();
    const int size = page.size();
    int from = 0; // the start of what is not written yet
    for (int at = page.indexOf(QLatin1Char('<')); at >= 0;
         at = page.indexOf(QLatin1Char('<'), at + 1)) {
        const QStringView rest(text + at, size - at);
        if (rest.startsWith(body)) {
            write(QStringView(text + from, at - from));
            write(QStringView(texts.body));
            from = at + body.size();
        } else if (rest.startsWith(head)) {
            write(QStringView(text + from, at - from));
            write(QStringView(texts.head));
            from = at + head.size();
        } else if (rest.startsWith(meta)) {
            const int end = page.indexOf(QLatin1Char('>'), at);
            if (end < 0)
                break;
            if (!keepViewport && rest.startsWith(viewport)) {
                write(QStringView(text + from, at - from));
                from = end + 1;
            } else {
                const qsizetype hit = QStringView(text + at, end - at).indexOf(policy);
                if (hit >= 0) {
                    write(QStringView(text + from, at + int(hit) - from));
                    write(QStringView(texts.policy));
                    from = at + int(hit) + policy.size();
                }
            }
            at = end;
        }
    }
    write(QStringView(text + from, size - from));
}

} // namespace

// The report text on its way to its file. The pages are encoded to UTF-8
// and written to a spool file in the private temporary folder as they are
// rendered, so a large report is never held whole (nor twice); while the
// text is small enough for the hidden page it is kept as well. The finisher
// moves the spool to the chosen name; a spool left over is removed.
class FullReportSpool
{
public:
    FullReportSpool() = default;
    FullReportSpool(const FullReportSpool &) = delete;
    FullReportSpool &operator=(const FullReportSpool &) = delete;
    ~FullReportSpool()
    {
        m_file.close();
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }

    // A new file of its own, made with the permissions any new file of the
    // user gets (it may become the report by a rename).
    bool open()
    {
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QString name = getTmpPath() + QLatin1String("/report-")
                + QString::number(QRandomGenerator::global()->generate64(), 36)
                + QLatin1String(".part");
            const int fd = ::open(QFile::encodeName(name).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                qCDebug(lcReports) << "no report spool in" << getTmpPath() << "errno" << errno;
                return false;
            }
            m_path = name;
            if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                             QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                return false;
            }
            m_buffer.reserve(kBufferSize + 64 * 1024);
            return true;
        }
        return false;
    }

    // Appends text (pieces end between characters, never inside a pair of
    // surrogates); false once a write failed.
    bool append(QStringView text)
    {
        if (!m_ok)
            return false;
        if (text.isEmpty())
            return true;
        const QByteArray bytes = text.toUtf8();
        m_buffer += bytes;
        if (m_keepText) {
            m_keptBytes += bytes.size();
            if (m_keptBytes <= kFullReportPageLimit) {
                m_text.append(text.data(), int(text.size()));
            } else {
                m_keepText = false;
                m_text = QString();
            }
        }
        if (m_buffer.size() >= kBufferSize)
            flush();
        return m_ok;
    }

    // Writes what is left and makes it durable; false when any write failed.
    bool finish()
    {
        flush();
        if (m_ok && ::fdatasync(m_file.handle()) != 0)
            m_ok = false;
        m_file.close();
        return m_ok;
    }

    bool failed() const { return !m_ok; }

    // The whole text while it is small enough for the hidden page, else
    // empty.
    const QString &text() const { return m_text; }

    // Gives the finished text the name name, replacing what name held only
    // once it is complete: a rename where the name is on the spool's file
    // system (the old file's permissions kept), else (or where name is a
    // link) a copy through QSaveFile. False when name could not be
    // written (an older file at name stays then).
    bool moveTo(const QString &name)
    {
        if (!m_ok || m_path.isEmpty())
            return false;
        const QFileInfo target(name);
        if (target.exists() && !target.isWritable())
            return false; // as QSaveFile refuses it
        if (!target.isSymLink() && !target.isDir()) {
            if (target.exists())
                QFile::setPermissions(m_path, target.permissions());
            // As QSaveFile commits: the file is synced (finish), then
            // renamed over the name in one step.
            if (::rename(QFile::encodeName(m_path).constData(),
                         QFile::encodeName(name).constData())
                == 0) {
                m_path.clear();
                return true;
            }
        }
        QFile in(m_path);
        QSaveFile out(name);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        while (!in.atEnd()) {
            const QByteArray bytes = in.read(kBufferSize);
            if (bytes.isEmpty() || out.write(bytes) != bytes.size()) {
                out.cancelWriting();
                return false;
            }
        }
        return out.commit();
    }

private:
    static constexpr int kBufferSize = 1 << 20;
    static constexpr qint64 kStartWritingAfter = 8 << 20;

    void flush()
    {
        if (m_ok && !m_buffer.isEmpty()) {
            m_ok = m_file.write(m_buffer) == m_buffer.size();
            m_written += m_buffer.size();
        }
        m_buffer.resize(0); // keeps the reserved room
#ifdef Q_OS_LINUX
        // The disk starts on what is written while the next pages are
        // rendered, so little is left for the final sync.
        if (m_ok && m_written - m_started >= kStartWritingAfter) {
            ::sync_file_range(m_file.handle(), m_started, m_written - m_started,
                              SYNC_FILE_RANGE_WRITE);
            m_started = m_written;
        }
#endif
    }

    QFile m_file;
    QString m_path;
    QByteArray m_buffer;
    qint64 m_written = 0; // bytes handed to the file
    qint64 m_started = 0; // bytes the disk was asked to start on
    QString m_text;
    qint64 m_keptBytes = 0;
    bool m_keepText = true;
    bool m_ok = true;
};

FullReport::FullReport(QObject *parent)
    : QObject(parent)
{
}

FullReport::~FullReport() = default;

CWebPage *FullReport::reportPage()
{
    if (!m_page) {
        m_page = std::make_unique<CWebPage>();
        // The page only loads the text; the print script runs in the
        // browser that opens the file.
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        connect(m_page.get(), &QWebEnginePage::loadFinished, this,
                &FullReport::OnGFPDFLoadFinished);
    }
    return m_page.get();
}

bool FullReport::gatherPages(const QVector<int> &positions,
                             const std::function<QString(int)> &page,
                             const std::function<bool(int)> &stop,
                             const std::function<bool(QStringView)> &write)
{
    for (int j = 0; j < positions.size(); ++j) {
        const QString html = page(positions.at(j));
        bool written = j == 0 || write(QStringView(fullReportSeparator()));
        // Each page gets its print script on its way out; only the last
        // page keeps its viewport tag (each page loses its own copy, so the
        // text gathered so far is never searched again).
        fullReportWritePage(html, j + 1 == positions.size(),
                            [&](QStringView piece) { written = written && write(piece); });
        if (!written)
            return false;
        if (stop && stop(j + 1))
            return false;
    }
    return true;
}

QString FullReport::withPrintScript(const QString &html)
{
    QString out;
    out.reserve(html.size() + 256);
    fullReportWritePage(html, true,
                        [&out](QStringView piece) { out.append(piece.data(), int(piece.size())); });
    return out;
}

void FullReport::endProgress()
{
    if (m_progress)
        m_progress->end();
    m_progress = nullptr;
}

void FullReport::OnGenFullPDFReport(CDataGrid *grid, CDataFile *db, CItemPreview *preview)
{
    // A run whose page is still loading finishes first.
    if (m_waitingForPage || !grid || !db || !preview || !m_prompts)
        return;
    m_itemIndex = 0;
    m_itemList.clear();
    m_stop = false;
    GridRecordRows::Rows taken = GridRecordRows::Rows::All;
    if (GridRecordRows::hasSelection(*grid)) {
        const int choice = m_prompts->askPrintChoice(m_window);
        if (choice != ReportPrompts::PrintSelected && choice != ReportPrompts::PrintVisible)
            return;
        if (choice == ReportPrompts::PrintSelected)
            taken = GridRecordRows::Rows::Selected;
    }
    QVector<int> positions;
    if (!GridRecordRows::recordPositions(*grid, *db, taken, GridRecordRows::BadRow::EndAll,
                                         &positions)
        || positions.isEmpty())
        return;
    m_itemList = positions;
    m_reportHtml.clear();
    std::unique_ptr<FullReportSpool> spool = renderPages(positions, db, preview);
    if (spool)
        startLoading(std::move(spool), QString(), m_itemList);
}

void FullReport::failWriting()
{
    endProgress();
    m_itemList.clear();
    if (m_prompts)
        m_prompts->showMessage(tr_("Error"), tr_("Can't create file!"), m_window);
}

std::unique_ptr<FullReportSpool> FullReport::renderPages(const QVector<int> &positions,
                                                         CDataFile *db, CItemPreview *preview)
{
    m_progress = m_prompts->progress(m_window);
    if (m_progress)
        m_progress->begin(tr_("Generating report..."), 0, 100);
    auto spool = std::make_unique<FullReportSpool>();
    if (!spool->open()) {
        failWriting();
        return nullptr;
    }
    const int n = positions.size();
    // The real box shows as many decimals as n steps need.
    if (auto *box = dynamic_cast<ReportProgressBox *>(m_progress)) {
        if (box->dialog())
            box->dialog()->calcDecimalSpaces(n);
    }
    ServingClock clock;
    const auto page = [db, preview](int position) {
        QString html;
        preview->genItemHTML(html, db, db->doc.lines.at(position), true, true, false, false);
        return html;
    };
    const auto stop = [this, n, &clock](int done) {
        if (m_progress && clock.due(done == n))
            m_progress->setValue(97.0 * done / n);
        return m_stop || (m_progress && m_progress->wasCanceled());
    };
    FullReportSpool *to = spool.get();
    const auto write = [to](QStringView piece) { return to->append(piece); };
    const bool gathered = gatherPages(positions, page, stop, write);
    if (gathered && spool->finish())
        return spool;
    if (gathered || spool->failed()) {
        qCDebug(lcReports) << "report spool could not be written";
        failWriting();
    } else {
        qCDebug(lcReports) << "report stopped while rendering";
        endProgress();
        m_itemList.clear();
    }
    return nullptr;
}

void FullReport::printSelectedItems(CDataGrid *grid, CDataFile *db, CItemPreview *preview)
{
    if (m_waitingForPage || !grid || !db || !preview || !m_prompts)
        return;
    m_itemIndex = 0;
    m_itemList.clear();
    m_stop = false;
    QVector<int> positions;
    if (!GridRecordRows::recordPositions(*grid, *db, GridRecordRows::Rows::Selected,
                                         GridRecordRows::BadRow::EndAll, &positions)
        || positions.isEmpty())
        return;
    m_itemList = positions;
    // A new file of its own in the private temporary folder: nobody can
    // prepare it beforehand, and two prints never share it.
    QTemporaryFile pending(getTmpPath() + QLatin1String("/print-XXXXXX.html"));
    pending.setAutoRemove(false);
    if (!pending.open()) {
        m_prompts->showMessage(tr_("Error"), tr_("Can't create file!"), m_window);
        m_itemList.clear();
        return;
    }
    const QString pendingFile = pending.fileName();
    pending.close();
    std::unique_ptr<FullReportSpool> spool = renderPages(positions, db, preview);
    if (!spool) {
        QFile::remove(pendingFile);
        return;
    }
    startLoading(std::move(spool), pendingFile, m_itemList);
}

void FullReport::loadIntoPage(const QString &html, const QString &pendingFile,
                              const QVector<int> &items)
{
    if (m_waitingForPage)
        return;
    auto spool = std::make_unique<FullReportSpool>();
    if (!spool->open() || !spool->append(html) || !spool->finish()) {
        failWriting();
        return;
    }
    startLoading(std::move(spool), pendingFile, items);
}

void FullReport::startLoading(std::unique_ptr<FullReportSpool> spool, const QString &pendingFile,
                              const QVector<int> &items)
{
    m_spool = std::move(spool);
    m_reportHtml = m_spool->text();
    m_pendingFile = pendingFile;
    m_itemList = items;
    m_waitingForPage = true;
    if (!fullReportFitsPage(m_reportHtml)) {
        // The page would refuse the text: the file is written all the same.
        QTimer::singleShot(0, this, [this] { OnGFPDFLoadFinished(false); });
        return;
    }
    reportPage()->setHtml(m_reportHtml, QUrl());
}

void FullReport::OnGFPDFLoadFinished(bool)
{
    if (!m_waitingForPage)
        return;
    m_waitingForPage = false;
    QString name = m_pendingFile;
    m_pendingFile.clear();
    if (name.isEmpty() && m_prompts)
        name = m_prompts->askSaveFile(QStringLiteral("Save file"),
                                      CAppSettings::getDefaultDocFolder(QString()),
                                      QStringLiteral("*.html"), m_window);
    if (!name.isEmpty()) {
        if (QFileInfo(name).suffix().isEmpty())
            name += QLatin1String(".html");
        if (!m_spool || !m_spool->moveTo(name)) {
            if (m_prompts)
                m_prompts->showMessage(tr_("Error"), tr_("Can't create file!"), m_window);
        } else {
            if (m_prompts)
                m_prompts->openWithDesktop(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
            emit reportWritten(name);
        }
    }
    m_spool.reset();
    ++m_itemIndex;
    if (m_progress)
        m_progress->setValue(100);
    endProgress();
}
