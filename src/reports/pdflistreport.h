#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class CDataFile;
class CDataGrid;
class ProgressSink;
class QAbstractItemModel;
class QHeaderView;
class QPrinter;
class QTableView;

// The grid as one table in a PDF file: the shown columns in on-screen order,
// one row per taken grid row, thumbnails in the "thumb" column. Cell and
// header texts pass through HtmlText::sanitize with the database's own
// folder; the document reads no picture but the thumbnails it is given.
namespace ListReport {

// One shown grid column.
struct Column
{
    int logical = -1;
    int visual = -1;
};

// The shown columns of a grid in on-screen order, and the last shown column
// whose field is the thumbnail field "thumb" (-1: none) with its field type.
struct Columns
{
    QVector<Column> shown;
    int thumbLogical = -1;
    int thumbFieldType = -1;
};

Columns walkColumns(const QAbstractItemModel &model, const QHeaderView &header,
                    const CDataFile *db);

// The database's own folder: pictures and links inside it survive the
// sanitizing.
QString ownFolder(const CDataFile *db);

// A cell or header text as table content: sanitized, "&nbsp;" when empty,
// every black star as a white one; pictures only with keepPictures.
QString cellHtml(const QString &text, const QString &ownFolder, bool keepPictures = false);

// The resource name of thumbnail number of the record at position:
// "mydata://i" + position + "-" + number + ".jpg".
QString thumbnailResourceName(int position, int number);

// The image tag of a thumbnail scaled to size (written at half size).
QString thumbnailHtml(int position, int number, const QSize &scaled);

// The thumbnail scaled to fit 80 x 80, keeping its aspect ratio.
QImage scaledThumbnail(const QImage &thumbnail);

// The fixed pieces of the table's HTML.
QString htmlStart();
QString headerRow(const QStringList &headerCells);
QString htmlEnd();
QString defaultStyleSheet();

// A file name with ".pdf" appended when it has no suffix.
QString withPdfSuffix(const QString &name);

// The table of a run, kept between the build and the printing: the header
// row and, per row, the cells with the thumbnail cell left to the printing
// (thumbnails are scaled and handed to the document one chunk at a time, so
// memory does not grow with the collection).
struct Table
{
    QString header; // "<tr>...</tr>" of the header cells
    QStringList headerCells; // each header cell's content
    QStringList headerTexts; // each header's text as the grid shows it
    int rowCellCount() const { return headerCells.size(); }
    int thumbColumn = -1; // index into a row's cells; -1: none
    struct Row
    {
        int position = -1; // record index (for the thumbnails); -1: none
        QStringList cells; // content of each "<td>", in on-screen order
    };
    QVector<Row> rows;
};

// Builds the table of rows (grid rows, in output order, with the record
// position of each: -1 when the row names no record). Checks progress for a
// stop after each row and reports the share [from, to]; false when stopped.
bool buildTable(const QAbstractItemModel &model, const Columns &columns,
                const QVector<int> &rows, const QVector<int> &positions, const CDataFile *db,
                Table &table, ProgressSink *progress, double from, double to);

// The grid rows showing positions, in that order (-1 for a position no
// row shows).
QVector<int> rowsOfPositions(const CDataGrid &grid, const QVector<int> &positions);

// The thumbnails of a record position, in their order.
using ThumbnailSource = std::function<QList<QImage>(int position)>;

// Prints table onto printer (set up, output file named): the columns fill
// the page width after their natural widths, plain cells are drawn as text
// and cells with formatting as small rich-text documents of their own; pages
// break between rows (a row taller than a page goes on over the next pages),
// the header row repeats on every page and the page number stands bottom
// right. False when printing failed or progress asked to stop.
bool printTable(const Table &table, const ThumbnailSource &thumbnails, QPrinter &printer,
                ProgressSink *progress, double from, double to);

// The whole table as one HTML text with its thumbnails as (resource name,
// image) pairs; for small tables and tests.
QString tableHtml(const Table &table, const ThumbnailSource &thumbnails,
                  QList<QPair<QString, QImage>> *resources);

} // namespace ListReport

class CAppSettings;
class ReportPrompts;
class QWidget;

// One run of the PDF list report over a grid (a report command). The run's
// table stays after the print choice was closed or the page settings were
// cancelled, until the next run.
class PdfListReport
{
public:
    struct Context
    {
        CDataGrid *grid = nullptr;
        CDataFile *db = nullptr;
        CAppSettings *settings = nullptr;
        ListReport::ThumbnailSource thumbnails;
        ReportPrompts *prompts = nullptr;
        QWidget *window = nullptr; // the questions' parent
        // A stop asked for outside the progress box (the workspace's stop).
        std::function<bool()> stopRequested;
    };

    PdfListReport();
    ~PdfListReport();

    // Asks for the file, builds the table of the grid's rows and prints it.
    void run(const Context &context);

    // The table of the last run while it is kept.
    const ListReport::Table *document() const { return m_document.get(); }

private:
    std::unique_ptr<ListReport::Table> m_document;
};
