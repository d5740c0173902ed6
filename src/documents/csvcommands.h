#pragma once

#include "cdatafile.h"
#include "csvformat.h"

#include <QChar>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class CAppSettings;
class ProgressSink;
class QAbstractItemView;
class QWidget;
class UserPrompts;

// The CSV export and import commands without their dialogs: the workspace
// asks for the options and the file name and hands them over. Everything
// runs on the GUI thread; progress goes to a ProgressSink and messages to
// the prompt interface.
class CsvCommands
{
public:
    // db and prompts stay owned by the caller and must outlive the object.
    CsvCommands(CDataFile *db, UserPrompts *prompts);

    // ---- Export ----------------------------------------------------------

    enum class ExportStatus {
        Written, // every line written
        Stopped, // stopped on request; the lines written so far are kept
        CantCreate // the file could not be written; the user was told
    };

    // One row of the item grid for the selection export: the record id its
    // first cell carries and whether the row counts (selected, or every row
    // for the export of visible items).
    struct GridRow
    {
        int recordId = -1;
        bool counted = false;
    };

    // path with ".csv" appended when its file name has no suffix.
    static QString withCsvSuffix(const QString &path);

    // Writes every record in stored order, ratings as "*".
    ExportStatus exportAll(const QString &path, const QString &codecName, QChar delimiter,
                           ProgressSink *progress);
    // Writes the records of the counted rows, top to bottom, ratings as
    // U+2605. A row whose record id is not in the database is skipped.
    ExportStatus exportRows(const QString &path, const QString &codecName, QChar delimiter,
                            const QVector<GridRow> &rows, ProgressSink *progress);
    // Ends a running export after its current line (the Cancel button).
    void requestStop() { m_stop = true; }

    // Copies an exported item's picture beside the file: source onto target,
    // which did not exist. Runs on a worker thread while the progress box
    // goes on serving its events; false when nothing was copied (a failed
    // copy is not an error). copyPicture is the default.
    using PictureCopy = std::function<bool(const QString &source, const QString &target)>;
    void setPictureCopy(PictureCopy copy) { m_copyPicture = std::move(copy); }
    // Copies only a regular file (a FIFO or device could block without end)
    // and writes the target whole or not at all, never over an existing file.
    static bool copyPicture(const QString &source, const QString &target);
    // The longest an export goes without letting its progress box serve
    // events, in milliseconds, whatever one item costs.
    static constexpr int servingInterval = 20;

    // ---- Import ----------------------------------------------------------

    enum class ImportStatus {
        Imported, // the file was read; added() records were appended
        CantOpen, // not a readable regular file; the user was told
        EmptyFile, // size 0: nothing happens
        // The database's formulas run (CDataFile::recordsMayChange): nothing
        // is read; the user was told. Or the item list refused the records
        // read: none was added, none is left and no picture they named.
        Refused
    };

    // Appends one record per data line of the file. delimiterData is the
    // dialog's entry: "Auto", ",", ";" or a TAB. Pictures named outside the
    // file's folder are read only after the user allowed it once for the
    // whole file. The file is read line by line from its decoded text, and
    // the new records are appended once every line has been read. An import
    // cannot be cancelled: its progress box offers no Cancel. Pictures that
    // could not be imported are named in one message at the end. Then shows
    // the count, marks the database modified and gives the new records their
    // uids; the caller refreshes its views, then rebuilds the thumbnails
    // (rebuildThumbnails).
    ImportStatus importFile(const QString &path, const QString &codecName,
                            const QString &delimiterData, ProgressSink *progress);
    // Records appended by the last importFile.
    int added() const { return m_added; }

    // Index of the field definition each header cell names; -1 for none.
    QVector<int> columnMap(const QStringList &header) const;
    // A new record of the template's values overwritten by the line's cells,
    // owned by the caller; null when the line is empty or its cell count
    // differs from the map's. baseFolder (ending in "/") resolves relative
    // picture names.
    CDataFile::slinedata *importCSVLine(const QStringList &line, const QVector<int> &columnMap,
                                        const QString &baseFolder);
    // The same for a line as the reader gives it: stretches of the text.
    CDataFile::slinedata *importCSVCells(const QVector<QStringRef> &line,
                                         const QVector<int> &columnMap, const QString &baseFolder);
    // Whether importCSVLine reads pictures outside the base folder.
    void setOutsideImagesAllowed(bool allowed) { m_outsideAllowed = allowed; }

    // ---- The commands with their dialogs (csvcommands_ui.cpp) -------------
    // Each asks for the options (CCSVTransferDlgWin) and the file, then runs
    // the command above with the prompt interface's progress. window parents
    // the dialogs. An answer of Cancel or no file name ends it silently.

    // Asks for a file name: parent, caption, start folder, filter. The
    // default is QFileDialog; tests put their own answer in.
    using FileChooser
        = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    void setSaveFileChooser(FileChooser chooser) { m_chooseSaveFile = std::move(chooser); }
    void setOpenFileChooser(FileChooser chooser) { m_chooseOpenFile = std::move(chooser); }

    void runExportAll(QWidget *window, CAppSettings *settings);
    // With visible false the selected rows of the grid, otherwise every row.
    void runExportRows(QWidget *window, CAppSettings *settings, QAbstractItemView *grid,
                       bool visible);
    // True when a file was imported: the caller refreshes its views.
    bool runImport(QWidget *window, CAppSettings *settings);
    // The rows of an item grid whose first cells carry record ids (user
    // role); a row counts when its first cell is selected or visible is true.
    static QVector<GridRow> gridRows(const QAbstractItemView *grid, bool visible);

    // Rebuilds the thumbnails of every record in the image store's cache;
    // with newUid, each record's first Icon value gets a fresh uid first.
    // The thumbnails are made on other threads while the box is served.
    static void rebuildThumbnails(CDataFile *db, bool newUid, ProgressSink *progress);
    // A fresh Icon uid: the clock in milliseconds plus a random multiple of
    // 2^24, in 64 bits.
    static qint64 newIconUid();

    // Most pictures an import tries for one Image List value (the ones it
    // already holds included); names past them are ignored.
    static constexpr int maxImportedImages = 50;
    // Most picture names one failure message lists.
    static constexpr int listedFailures = 5;

    // The pictures that the imports since the last call could not read: the
    // number of failures and one line per listed picture (plain text). The
    // record is emptied.
    struct PictureFailures
    {
        int count = 0;
        QStringList lines;
    };
    PictureFailures takePictureFailures();

private:
    ExportStatus writeFile(const QString &path, const QString &codecName, QChar delimiter,
                           const QVector<int> &positions, int steps, QChar ratingChar,
                           ProgressSink *progress);
    void importImages(CDataFile::slinedata *record, int field, const QString &cell,
                      const QString &baseFolder);
    // How the cells of one column become values, chosen once for a column
    // map: the field, its type and identifier, and what its type needs made
    // ready (the tag names of a Tags field).
    struct ColumnReader
    {
        int field = -1;
        CDataFile::EntryTypes type = CDataFile::TypeNone;
        QString id;
        std::shared_ptr<const CsvFormat::TagMatcher> tags;
    };
    // Makes the column readers for the map, unless they were made for it.
    void prepareColumns(const QVector<int> &columnMap, bool force);
    void setFieldFromCell(CDataFile::slinedata *record, const ColumnReader &column,
                          const QString &cell, const QString &baseFolder);
    // The pictures the Image List cells of the data lines name, cell by
    // cell in file order, with the field each cell fills.
    struct ImageCell
    {
        int field = -1;
        QStringList paths;
    };
    // One pass over the file's lines, read a block at a time; when there is
    // an Image List column, scanned is told the share of the file read (0 to
    // 1) as the pass goes.
    QVector<ImageCell> imageCells(const QString &path, const QString &codecName, QChar delimiter,
                                  const QVector<int> &columnMap, const QString &baseFolder,
                                  const std::function<void(double)> &scanned) const;
    // Paths of those cells that lie outside baseFolder (among the names an
    // import tries).
    QStringList outsideImagePaths(const QVector<ImageCell> &cells, const QString &baseFolder);
    // Lists the pictures the lines will import, in the order they will ask
    // for them, so that they are imported ahead several at a time.
    void planPictures(const QVector<ImageCell> &cells, const QString &baseFolder);
    // The next planned picture, when it is path: imported with the pictures
    // after it when it was not yet. False when path is not the next planned
    // one (the caller imports it alone).
    bool takePlannedPicture(const QString &path, idNameImg *added, QString *failure);
    // Forgets the plan; the pictures it imported that no line took are
    // deleted.
    void dropPlannedPictures();
    // Reads the data lines of the file into new records, held by records,
    // converting one line at a time.
    void readRecords(const QString &path, const QString &codecName, QChar delimiter,
                     const QString &baseFolder, QVector<CDataFile::slinedata *> *records,
                     ProgressSink *progress);
    void reportPictureFailures();

    // The options dialog in mode; false when it was not confirmed.
    bool askOptions(QWidget *window, CAppSettings *settings, int mode, QString *delimiter,
                    QString *codec);
    // cancelAt: where the box's Cancel button stands.
    void runExport(QWidget *window, CAppSettings *settings, const QString &caption,
                   const QString &filter, const QPoint &cancelAt,
                   const std::function<ExportStatus(const QString &, const QString &, QChar,
                                                    ProgressSink *)> &write);

    PictureCopy m_copyPicture;
    FileChooser m_chooseSaveFile;
    FileChooser m_chooseOpenFile;
    CDataFile *m_db;
    UserPrompts *m_prompts;
    bool m_stop = false;
    bool m_outsideAllowed = false;
    // Whether String and Text cells keep a folded search form (the
    // database's "Ignore diaeresis"), read once per line.
    bool m_foldText = false;
    int m_added = 0;
    // The failures not yet reported, and the reason found for each failed
    // path, so that a name repeated on many lines is tried once.
    // The pictures of the running import in the order the lines name them,
    // with the result of each once imported; the next one to be taken; and
    // whether each path lies inside the file's folder.
    struct PlannedPicture
    {
        QString path;
        bool imported = false;
        idNameImg added { -1, QString() };
        QString failure;
    };
    QVector<PlannedPicture> m_planned;
    int m_plannedNext = 0;
    // Pictures imported together; a batch that took less than batchQuickMs
    // doubles the next one, one over batchSlowMs halves it.
    int m_pictureBatch = 0;
    static constexpr qint64 batchQuickMs = 200;
    static constexpr qint64 batchSlowMs = 800;
    // Runs a batch of pictures while the running import's box is served;
    // unset outside the import of the lines.
    std::function<void(const std::function<void()> &)> m_whileImporting;
    QHash<QString, bool> m_inside;
    // The column readers, the map and date pattern they were made for.
    QVector<ColumnReader> m_columns;
    QVector<int> m_columnsMap;
    QString m_columnsDateFormat;
    std::unique_ptr<CsvFormat::DateReader> m_dateReader;
    PictureFailures m_failures;
    QHash<QString, QString> m_failedPaths;
};
