#include "fullreport.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "citempreview.h"
#include "cwebpage.h"
#include "filehelpers.h"
#include "gridrecordrows.h"
#include "reportprompts.h"
#include "reportslog.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QVarLengthArray>
#include <QWebEngineSettings>

#include <algorithm>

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
bool fullReportFitsPage(const QString &html)
{
    if (html.size() > 2 * 1024 * 1024)
        return false;
    const QByteArray utf8 = html.toUtf8();
    if (utf8.size() > 2 * 1024 * 1024)
        return false;
    return utf8.toPercentEncoding().size() + 64 < 2 * 1024 * 1024;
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

// Appends page to out with its print script, in one pass over the page and
// without copies of it; without keepViewport the viewport tag is left out.
void fullReportAppendPage(QString &out, const QString &page, bool keepViewport)
{
    struct Hit
    {
        int at;
        int length;
        const QString *with;
    };
    static const QString nothing;
    const FullReportScriptTexts &texts = fullReportScriptTexts();
    QVarLengthArray<Hit, 16> hits;
    const auto find = [&](QLatin1String what, const QString *with) {
        for (int at = page.indexOf(what); at >= 0; at = page.indexOf(what, at + what.size()))
            hits.append({ at, what.size(), with });
    };
    find(QLatin1String("<body"), &texts.body);
    find(QLatin1String("</head>"), &texts.head);
    find(QLatin1String("content=\"script-src 'none';"), &texts.policy);
    if (!keepViewport) {
        const QString &tag = fullReportViewportTag();
        for (int at = page.indexOf(tag); at >= 0; at = page.indexOf(tag, at + 1)) {
            const int end = page.indexOf(QLatin1Char('>'), at + tag.size());
            if (end < 0)
                break;
            hits.append({ at, end + 1 - at, &nothing });
            at = end;
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.at < b.at; });
    int from = 0;
    for (const Hit &hit : hits) {
        if (hit.at < from)
            continue; // inside a part already replaced
        out.append(page.constData() + from, hit.at - from);
        out.append(*hit.with);
        from = hit.at + hit.length;
    }
    out.append(page.constData() + from, page.size() - from);
}

} // namespace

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
                             const std::function<bool(int)> &stop, QString &gathered)
{
    gathered.clear();
    for (int j = 0; j < positions.size(); ++j) {
        const QString html = page(positions.at(j));
        if (j == 0) // room for every page of about the first one's size
            gathered.reserve(int(std::min<qint64>(
                qint64(positions.size()) * (html.size() + fullReportSeparator().size() + 256),
                512 * 1024 * 1024)));
        if (!gathered.isEmpty())
            gathered += fullReportSeparator();
        // Each page gets its print script while it is small; only the last
        // page keeps its viewport tag (each page loses its own copy, so the
        // growing text is never searched again).
        fullReportAppendPage(gathered, html, j + 1 == positions.size());
        if (stop && stop(j + 1))
            return false;
    }
    return true;
}

QString FullReport::withPrintScript(const QString &html)
{
    QString out;
    out.reserve(html.size() + 256);
    fullReportAppendPage(out, html, true);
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
    QString gathered;
    if (!renderPages(positions, db, preview, gathered))
        return;
    m_pendingFile.clear();
    loadIntoPage(gathered, QString(), m_itemList);
}

bool FullReport::renderPages(const QVector<int> &positions, CDataFile *db,
                             CItemPreview *preview, QString &gathered)
{
    m_progress = m_prompts->progress(m_window);
    if (m_progress)
        m_progress->begin(tr_("Generating report..."), 0, 100);
    const int n = positions.size();
    QElapsedTimer clock;
    clock.start();
    const auto page = [db, preview](int position) {
        QString html;
        preview->genItemHTML(html, db, db->doc.lines.at(position), true, true, false, false);
        return html;
    };
    const auto stop = [this, n, &clock](int done) {
        if (m_progress && (clock.elapsed() >= 40 || done == n)) {
            clock.restart();
            m_progress->setValue(97.0 * done / n);
        }
        return m_stop || (m_progress && m_progress->wasCanceled());
    };
    if (!gatherPages(positions, page, stop, gathered)) {
        qCDebug(lcReports) << "report stopped while rendering";
        endProgress();
        m_itemList.clear();
        return false;
    }
    return true;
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
    QString gathered;
    if (!renderPages(positions, db, preview, gathered)) {
        QFile::remove(pendingFile);
        return;
    }
    loadIntoPage(gathered, pendingFile, m_itemList);
}

void FullReport::loadIntoPage(const QString &html, const QString &pendingFile,
                              const QVector<int> &items)
{
    m_reportHtml = html;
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
        QSaveFile file(name);
        bool written = file.open(QIODevice::WriteOnly);
        // Encoded a piece at a time: the text of a large report is big.
        constexpr int piece = 1 << 20;
        for (int at = 0; written && at < m_reportHtml.size(); at += piece) {
            int length = std::min(piece, m_reportHtml.size() - at);
            if (at + length < m_reportHtml.size() && m_reportHtml.at(at + length - 1).isHighSurrogate())
                --length;
            const QByteArray bytes = m_reportHtml.midRef(at, length).toUtf8();
            written = file.write(bytes) == bytes.size();
            at -= piece - length;
        }
        written = written && file.commit();
        if (!written) {
            file.cancelWriting();
            if (m_prompts)
                m_prompts->showMessage(tr_("Error"), tr_("Can't create file!"), m_window);
        } else {
            if (m_prompts)
                m_prompts->openWithDesktop(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
            emit reportWritten(name);
        }
    }
    ++m_itemIndex;
    if (m_progress)
        m_progress->setValue(100);
    endProgress();
}
