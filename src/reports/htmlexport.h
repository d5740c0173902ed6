#pragma once

#include "cdatafile.h"
#include "stagedfolder.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class CAppSettings;
class CDataGrid;
class CStorage;
class ReportPrompts;
class QWidget;

// The grid's items as a browsable folder: "index.html" with one table row
// per item (the shown columns in on-screen order, thumbnails in the "thumb"
// column) linking to "items/item" + record id + ".html", one page per item
// in the preview's current layout, and the pictures those pages show.
// Everything from a record, the template's field definitions or the
// database name passes through HtmlText on its way in.
namespace HtmlExport {

// Writes text as UTF-8 without byte-order mark through a file that takes
// the name only once whole; false when opening, writing or committing
// failed (the file at path is then as it was).
bool writeUtf8File(const QString &path, const QString &text);

// Writes text as UTF-8 without byte-order mark, plainly (no sync, no
// rename): for files of a folder committed as a whole.
bool writePlainUtf8File(const QString &path, const QString &text);

// "thumb" + position + "_" + number + ".jpg".
QString thumbnailFileName(int position, int number);

// A Text value as page text: links found on the raw text (http, https, ftp
// and file schemes, any case, up to the next white space), every other
// character escaped, line feeds as "<br />"; a file link shows only
// "[" + its file name + "]".
QString textToHtmlLinks(const QString &text);

// The files and folders one export made; what a cancelled export removes.
struct Created
{
    QStringList files;
    QStringList folders; // in the order made
    QStringList copiedFolders; // resource folders copied whole
};

// The template every page of a run starts from: for a stored layout whose
// folder name is a plain name, its resource folder copied to
// exportFolder + "/items/" + name and the template's absolute addresses into
// it made relative. localDataPath is the per-user data folder.
QString copyLayoutResources(const QString &exportFolder, const QString &templateText,
                            const CDataFile &db, const QString &localDataPath,
                            Created *created);

// A page template read once for every page of a run: its text cut at the
// "%%%" markers and each placeholder's field found.
struct PageTemplate
{
    QStringList pieces;
    QVector<int> fields; // per piece: the placeholder's field, or -1
    QString ownFolder; // the database's own folder, for sanitizing
};
PageTemplate pageTemplate(const QString &templateText, const CDataFile &db);

// The full pictures the pages of a run show, each copied once into the
// run's images folder, and none that the earlier export in the chosen
// folder holds already: that file stays as it is (the folder is carried
// over whole).
class PictureCopies
{
public:
    explicit PictureCopies(const QString &imagesFolder, const QString &earlierImages = QString());
    QString folder() const { return m_folder; }
    // Copies source in under fileName unless a file of that name is there
    // or in the earlier export; a failed copy is ignored.
    void place(const QString &source, const QString &fileName, Created *created);

private:
    QString m_folder;
    QSet<QString> m_present;
};

// The page of record in the prepared template; the pictures it shows are
// placed through pictures.
QString itemPage(const PageTemplate &page, CDataFile &db, CDataFile::slinedata *record,
                 PictureCopies *pictures, Created *created);
QString itemPage(const QString &templateText, CDataFile &db, CDataFile::slinedata *record,
                 const QString &imagesFolder, Created *created);

} // namespace HtmlExport

// One run of the HTML export over a grid (a report command).
class HtmlExportRun
{
public:
    struct Context
    {
        CDataGrid *grid = nullptr;
        CDataFile *db = nullptr;
        CAppSettings *settings = nullptr;
        CStorage *storage = nullptr;
        ReportPrompts *prompts = nullptr;
        QWidget *window = nullptr;
        // The item preview's current template text.
        QString templateText;
        // With isSelected, the grid rows to export, in this order; otherwise
        // the print choice and the on-screen order decide.
        bool isSelected = false;
        QVector<int> itemRows;
        std::function<bool()> stopRequested;
        // Called at each point of putting the written folder in place, on
        // the thread that does it.
        std::function<void(StagedFolder::Step)> onCommitStep;
        // The file-system calls of putting it in place; unset ones are the
        // system's.
        StagedFolder::Calls fileCalls;
    };

    // The record of exports in progress in the per-user data folder.
    static QString stageRecord(CAppSettings *settings);
    // Cleans up, off the GUI thread, after exports that a kill or a crash
    // ended: the stages they left are removed and an earlier export moved
    // aside is put back.
    static void removeLeftStagesLater(CAppSettings *settings);

    // Asks for the folder and writes the export. True when it was written
    // whole.
    static bool run(const Context &context);
};
