#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QVector>

#include <functional>
#include <memory>

class CDataFile;
class CDataGrid;
class CItemPreview;
class CWebPage;
class FullReportSpool;
class ProgressSink;
class ReportPrompts;
class QWidget;

// Self-printing HTML pages: the full report of the chosen items as the
// item preview shows them, one page each, and the finisher that writes the
// gathered text with its print script once the hidden report page has
// loaded it. Item printing fills the same state and calls the finisher.
class FullReport : public QObject
{
    Q_OBJECT

public:
    explicit FullReport(QObject *parent = nullptr);
    ~FullReport() override;

    // The questions and the progress box of the runs (not owned), shown
    // over window.
    void setPrompts(ReportPrompts *prompts, QWidget *window)
    {
        m_prompts = prompts;
        m_window = window;
    }

    // The full report of the grid's rows (all, or the selected ones after
    // the print choice), rendered by preview in its current layout.
    void OnGenFullPDFReport(CDataGrid *grid, CDataFile *db, CItemPreview *preview);
    // Writes the report text (its pages carry their print script) to the
    // pending file (or one asked for), opens it and closes the progress box. Runs once per
    // run; a second call (a late signal of the page) does nothing.
    void OnGFPDFLoadFinished(bool ok);

    // Asks a running rendering to stop: it ends without asking for a file.
    void requestStop() { m_stop = true; }

    // The run's record positions, in output order, and its state. The
    // report text is kept while it is small enough for the hidden page;
    // a larger report lives only in its file.
    const QVector<int> &itemList() const { return m_itemList; }
    int itemIndex() const { return m_itemIndex; }
    const QString &reportHtml() const { return m_reportHtml; }

    // Item printing: the selected rows' preview pages, in on-screen order,
    // written by the finisher to a new file in the private temporary folder
    // and opened there. Nothing without a selection.
    void printSelectedItems(CDataGrid *grid, CDataFile *db, CItemPreview *preview);

    // The finisher writes html to pendingFile (asked for when empty) once
    // the hidden page has loaded it.
    void loadIntoPage(const QString &html, const QString &pendingFile,
                      const QVector<int> &items);

    // The pages of positions, gathered as one self-printing text and handed
    // to write in consecutive pieces (the page-break separator before every
    // page after the first, then the page with its print script, see
    // withPrintScript; the viewport tag only in the last page). stop is
    // checked after each page; false when it asked to stop or write failed.
    static bool gatherPages(const QVector<int> &positions,
                            const std::function<QString(int position)> &page,
                            const std::function<bool(int done)> &stop,
                            const std::function<bool(QStringView piece)> &write);
    // The print script on every "<body" and the zero-margin page style
    // before every "</head>"; the pages' script policy lets exactly that
    // script run.
    static QString withPrintScript(const QString &html);

    // The hidden page; made on first use.
    CWebPage *reportPage();

signals:
    // The finisher wrote and opened file (tests; the opener is separate).
    void reportWritten(const QString &file);

private:
    void endProgress();
    // Renders positions into a new spool with the progress box; null when
    // stopped or when the spool could not be written (the run is over).
    std::unique_ptr<FullReportSpool> renderPages(const QVector<int> &positions, CDataFile *db,
                                                 CItemPreview *preview);
    // Hands the spooled text to the hidden page (or, too large for it,
    // straight to the finisher).
    void startLoading(std::unique_ptr<FullReportSpool> spool, const QString &pendingFile,
                      const QVector<int> &items);
    // Shows the write failure and ends the run.
    void failWriting();

    ReportPrompts *m_prompts = nullptr;
    QPointer<QWidget> m_window;
    QVector<int> m_itemList;
    int m_itemIndex = 0;
    QString m_reportHtml;
    QString m_pendingFile;
    bool m_waitingForPage = false;
    bool m_stop = false;
    ProgressSink *m_progress = nullptr;
    std::unique_ptr<CWebPage> m_page;
    std::unique_ptr<FullReportSpool> m_spool;
};
