/*
 * Builds an HTML export of a database: an index page holding a table of the grid's shown columns
 * with thumbnails, and one page per record made from a template whose "%%%"-separated VAR
 * placeholders are filled with field values. HtmlExportRun::run asks for a folder and writes
 * everything into a fresh StagedFolder. It serves the progress box between rows and, at the end,
 * commits the stage over the chosen folder, or abandons it on cancel or failure. pageTemplate
 * splits the template once and resolves each placeholder to a field index, so each itemPage only
 * joins pieces, and PictureCopies lists the images folders once so each picture file is copied at
 * most once. Created collects what was made, and the slow steps (begin, writing the index, listing
 * pictures, commit, abandon) run through htmlExportAside so the GUI keeps answering.
 */
#include "htmlexport.h"

#include "cappsettings.h"
#include "cdatagrid.h"
#include "clocationwidget.h"
#include "cstorage.h"
#include "dbfolderpaths.h"
#include "eventwaits.h"
#include "gridrecordrows.h"
#include "htmltext.h"
#include "pdflistreport.h"
#include "recordgridmodel.h"
#include "reportprompts.h"
#include "reportslog.h"
#include "stagedfolder.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>

namespace HtmlExport {

namespace {

// An address as an attribute value: percent-encoded where it is not plain
// URL syntax (quotes, blanks, angle brackets), then escaped.
QString htmlExportAddress(const QString &address)
{
    // Letters, digits, "-._~" and the listed characters stay as they are; all else becomes UTF-8
    // percent escapes. Because "%" is kept, an address that is already encoded is not encoded
    // twice. For example "images/a b.jpg" becomes "images/a%20b.jpg", and escapeAttribute then
    // handles the "&" and "'" that were left.
    return HtmlText::escapeAttribute(QString::fromUtf8(
        QUrl::toPercentEncoding(address, QByteArrayLiteral("!#$&'()*+,/:;=?@[]~%"))));
}

// Appends c as HtmlText::escape gives it; a plain character (nearly all
// of a long note) without a text of its own.
void htmlExportAppendEscaped(QString &html, QChar c)
{
    // Only these five characters build a one-character string for HtmlText::escape; every other
    // character is appended directly.
    switch (c.unicode()) {
    case '&':
    case '<':
    case '>':
    case '"':
    case '\'':
        html += HtmlText::escape(QString(c));
        break;
    default:
        html += c;
        break;
    }
}

bool htmlExportStartsLink(const QString &text, int i)
{
    const char16_t first = text.at(i).toLower().unicode();
    if (first != u'h' && first != u'f')
        return false;
    const QStringRef rest = text.midRef(i, 8);
    for (const char *scheme : { "http://", "https://", "ftp://", "file://" }) {
        if (rest.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Image List options 3 and 4 (the small picture's largest size): a plain
// number, or the generator's 200.
QString htmlExportPixels(const QString &option)
{
    // For example " 120 " gives "120", while "-5", "" or "abc" give "200".
    bool ok = false;
    const int value = option.trimmed().toInt(&ok);
    return ok && value >= 0 ? QString::number(value) : QStringLiteral("200");
}

// Only a path that does not exist yet counts as made, so this must be called before the file is
// written; a file that is overwritten is not noted.
void htmlExportNoteFile(const QString &path, Created *created)
{
    if (created && !QFileInfo::exists(path))
        created->files << path;
}

// Makes folder and its missing parents, noting those it made.
bool htmlExportMakeFolder(const QString &folder, Created *created)
{
    // Walks up from the absolute path while each level is missing, prepending each one so the
    // outermost missing folder comes first. The loop stops at the root, where the parent equals
    // the path.
    QStringList missing;
    QDir dir(folder);
    QString path = dir.absolutePath();
    while (!QFileInfo::exists(path)) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    if (!QDir().mkpath(folder))
        return false;
    // The made folders are noted only when mkpath succeeded; on a failure nothing is noted, even
    // folders mkpath did make.
    if (created)
        created->folders << missing;
    return true;
}

// Fills an image-list placeholder, split on commas. Item 1 "0" gives the field's title. Otherwise
// exactly eight items are needed: items 3 and 4 give the small picture's size, item 5 is put
// before the thumbnail div and again at its start, item 6 "top" or "bottom" places the picture's
// name, and item 7 follows each picture. Items 5 and 7 go in unescaped, as the template has them.
QString htmlExportImageList(CDataFile &db, CDataFile::slinedata *record, int field,
                            const QString &piece, PictureCopies *pictures, Created *created)
{
    const CDataFile::sdtype &def = db.doc.docHeader.at(field);
    const QStringList items = piece.split(QLatin1Char(','));
    if (items.size() > 1 && items.at(1) == QLatin1String("0"))
        return HtmlText::escape(def.title);
    const QList<idNameImg> shown = record->getListIdNameImg(field, def.id);
    if (shown.isEmpty() || items.size() != 8 || !db.storage)
        return QString();
    const QString width = htmlExportPixels(items.at(3));
    const QString height = htmlExportPixels(items.at(4));
    QString html;
    for (const idNameImg &picture : shown) {
        // Each picture's stored file is copied into the images folder under its own file name, and
        // it is addressed as "images/<name>", relative to the item pages in "items". A picture
        // without a file name is skipped.
        const QString source = db.storage->getNamebyID(picture.id);
        const QString file = QFileInfo(source).fileName();
        if (file.isEmpty())
            continue;
        if (pictures)
            pictures->place(source, file, created);
        const QString address = htmlExportAddress(QLatin1String("images/") + file);
        const QString name = HtmlText::escape(picture.name);
        if (items.at(6) == QLatin1String("top"))
            html += name + QLatin1String("<br>");
        html += items.at(5) + QLatin1String("<div class=\"thumbnail\">") + items.at(5)
            + QLatin1String("<span><img style=\"max-width: 550px; max-height: 350px;\" src=\"")
            + address + QLatin1String("\" /></span><a target=\"_blank\" href=\"") + address
            + QLatin1String("\"><img style=\"max-width: ") + width
            + QLatin1String("px; max-height: ") + height + QLatin1String("px;\" src=\"")
            + address + QLatin1String("\" /></a></div>");
        if (items.at(6) == QLatin1String("bottom"))
            html += name;
        html += items.at(7);
    }
    return html;
}

// Fills a value placeholder. Fewer than two comma items, or an item 1 other than "0" or "1", keeps
// the piece as written. "0" gives the field's escaped title and "1" gives its value, formatted by
// the field's type.
QString htmlExportValue(CDataFile &db, CDataFile::slinedata *record, int field,
                        const QString &piece, const QString &ownFolder)
{
    const CDataFile::sdtype &def = db.doc.docHeader.at(field);
    const QString &id = def.id;
    const QStringList items = piece.split(QLatin1Char(','));
    if (items.size() < 2)
        return piece;
    if (items.at(1) == QLatin1String("0"))
        return HtmlText::escape(def.title);
    if (items.at(1) != QLatin1String("1"))
        return piece;
    switch (def.type) {
    case CDataFile::TypeNumber:
    case CDataFile::TypeInteger:
    case CDataFile::TypeFormula:
        return HtmlText::sanitize(db.fieldToText(record, field, true, false), ownFolder);
    case CDataFile::TypeTime:
        return HtmlText::sanitize(db.fieldToText(record, field, false, false), ownFolder);
    case CDataFile::TypeDate: {
        // The date is packed into one int: bits 16 and up, bits 8 to 15, and the low 8 bits go to
        // dateToString in that order.
        const int v = record->getIntValue(field, CDataFile::TypeDate, id);
        return HtmlText::escape(
            CDataFile::dateToString(v >> 16, (v >> 8) & 255, v & 255, db.doc.dateFormat));
    }
    case CDataFile::TypeString:
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory:
        return HtmlText::sanitize(
            record->getStringValue(field, CDataFile::EntryTypes(def.type), id), ownFolder);
    case CDataFile::TypeText:
        // Text fields keep their line breaks as <br /> and get clickable links, through
        // textToHtmlLinks.
        return textToHtmlLinks(record->getStringValue(field, CDataFile::TypeText, id));
    case CDataFile::TypeTags: {
        QString text;
        // Each tag indexes the field's value list; indexes outside that list are dropped, and each
        // name kept is followed by "; ".
        for (const int tag : record->getListIntValue(field, CDataFile::TypeTags, id)) {
            if (tag >= 0 && tag < def.values.size())
                text += HtmlText::escape(def.values.at(tag)) + QLatin1String("; ");
        }
        return text;
    }
    case CDataFile::TypeRating:
        // One "*" per rating point; a negative rating gives an empty string.
        return QString(std::max(0, record->getIntValue(field, CDataFile::TypeRating, id)),
                       QLatin1Char('*'));
    case CDataFile::TypeLocation: {
        const CDataFile::SDTLocation place = record->getStdLocation(field, id);
        return QLatin1String("<a href=\"")
            + HtmlText::escapeAttribute(
                   CLocationWidget::genLocationURL(place.latitude, place.longitude))
            + QLatin1String("\">") + HtmlText::escape(db.fieldToText(record, field, false, false))
            + QLatin1String("</a>");
    }
    default:
        return piece;
    }
}

} // namespace

// QSaveFile writes to a temporary file and replaces path only on commit. After a short write,
// cancelWriting leaves any earlier file at path as it was.
bool writeUtf8File(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Writes in place, truncating any earlier content. close() flushes, so the error is checked after
// it to catch a failed flush as well as a short write.
bool writePlainUtf8File(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

// For example position 12, number 0 gives "thumb12_0.jpg".
QString thumbnailFileName(int position, int number)
{
    return QLatin1String("thumb") + QString::number(position) + QLatin1Char('_')
        + QString::number(number) + QLatin1String(".jpg");
}

QString textToHtmlLinks(const QString &text)
{
    const int n = text.size();
    QVector<int> starts;
    QVector<int> ends;
    for (int i = 0; i < n; ++i) {
        if (starts.size() == ends.size()) {
            if (htmlExportStartsLink(text, i))
                starts << i;
        } else if (i == n - 1) {
            ends << i;
        } else if (text.at(i).isSpace()) {
            ends << i - 1;
        }
    }
    // A link whose scheme is the text's last character ends there.
    if (starts.size() > ends.size())
        ends << n - 1;
    QString html;
    // An eighth more than the text, as room for the added markup.
    html.reserve(n + n / 8);
    int k = 0;
    bool skip = false;
    for (int i = 0; i < n; ++i) {
        if (k < starts.size() && i == starts.at(k)) {
            const QString link = text.mid(starts.at(k), ends.at(k) - starts.at(k) + 1);
            html += QLatin1String("<a href=\"") + htmlExportAddress(link) + QLatin1String("\">");
            if (link.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
                html += QLatin1Char('[') + HtmlText::escape(QFileInfo(QUrl(link).toLocalFile()).fileName())
                    + QLatin1Char(']');
                skip = true;
            } else {
                htmlExportAppendEscaped(html, text.at(i));
            }
            // A link of one character ends where it starts.
            if (i == ends.at(k)) {
                html += QLatin1String("</a>");
                skip = false;
                ++k;
            }
        } else if (k < starts.size() && i == ends.at(k)) {
            if (!skip)
                htmlExportAppendEscaped(html, text.at(i));
            html += QLatin1String("</a>");
            skip = false;
            ++k;
        } else if (text.at(i) == QLatin1Char('\n')) {
            html += QLatin1String("<br />");
        } else if (!skip) {
            htmlExportAppendEscaped(html, text.at(i));
        }
    }
    return html;
}

// Copies the current layout's folder from the preview layout folder into the export's "items"
// folder. It gives back the template unchanged when there is no current layout, the layout is
// "default", the name is not a plain file name, or the copy fails.
QString copyLayoutResources(const QString &exportFolder, const QString &templateText,
                            const CDataFile &db, const QString &localDataPath,
                            Created *created)
{
    const int current = db.doc.curLayout;
    if (current < 0 || current >= db.layouts.size() || !db.layouts.at(current))
        return templateText;
    const QString file = db.layouts.at(current)->templateName;
    if (file == QLatin1String("default"))
        return templateText;
    QString name = file;
    // For example "blue.html" gives "blue": the folder "blue" is copied to "<export>/items/blue".
    name.remove(QLatin1String(".html"));
    // The name comes from the database: only a plain name becomes part of
    // a path.
    if (name.isEmpty() || DbFolderPaths::plainFileName(name) != name)
        return templateText;
    const QString layoutFolder = DbFolderPaths::previewLayoutFolder(localDataPath);
    const QString target = exportFolder + QLatin1String("/items/") + name;
    const bool existed = QFileInfo::exists(target);
    if (!CDataFile::cpDir(layoutFolder + name, target))
        return templateText;
    // A target folder that already existed is not noted as copied.
    if (!existed && created)
        created->copiedFolders << target;
    // The attributes the preview made absolute (its readStyleFile) become
    // relative to the pages' "items" folder again.
    QString prepared = templateText;
    const QString absolute
        = QString::fromUtf8(QUrl::fromLocalFile(layoutFolder).toEncoded(QUrl::FullyEncoded));
    prepared.replace(QLatin1String("=\"") + absolute + name + QLatin1Char('/'),
                     QLatin1String("=\"") + name + QLatin1Char('/'));
    return prepared;
}

// Prepares a template once for many pages. Splitting on "%%%" gives pieces, and each piece gets
// the index of the field it names, or -1, in which case it is copied verbatim.
PageTemplate pageTemplate(const QString &templateText, const CDataFile &db)
{
    PageTemplate prepared;
    prepared.ownFolder = ListReport::ownFolder(&db);
    QHash<QString, int> fieldOfId;
    // Filled from the last field down, so that with two fields of the same id the lower index
    // wins.
    for (int f = db.doc.docHeader.size() - 1; f >= 0; --f)
        fieldOfId.insert(db.doc.docHeader.at(f).id, f);
    prepared.pieces = templateText.split(QLatin1String("%%%"));
    prepared.fields.reserve(prepared.pieces.size());
    for (const QString &piece : qAsConst(prepared.pieces)) {
        // The placeholder's identifier up to its first ",", matched exactly.
        prepared.fields << (piece.startsWith(QLatin1String("VAR"))
                                ? fieldOfId.value(piece.mid(3).section(QLatin1Char(','), 0, 0), -1)
                                : -1);
    }
    return prepared;
}

// m_present holds the names in both the new images folder and the earlier export's, so place()
// copies neither again. An empty earlierImages is skipped.
PictureCopies::PictureCopies(const QString &imagesFolder, const QString &earlierImages)
    : m_folder(imagesFolder)
{
    // One listing of each folder, rather than a look per picture.
    const QDir::Filters any = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &folder : { imagesFolder, earlierImages }) {
        if (folder.isEmpty())
            continue;
        for (const QString &name : QDir(folder).entryList(any))
            m_present.insert(name);
    }
}

void PictureCopies::place(const QString &source, const QString &fileName, Created *created)
{
    // Skips names already present and sources that are not regular files. The name is marked
    // before the copy, so a failed copy is not tried again, and a second source with the same file
    // name is never copied.
    if (m_present.contains(fileName) || !QFileInfo(source).isFile())
        return;
    m_present.insert(fileName);
    const QString target = m_folder + QLatin1Char('/') + fileName;
    if (QFile::copy(source, target) && created)
        created->files << target;
}

// Joins the pieces: -1 pieces verbatim, image-list fields through htmlExportImageList, and every
// other field through htmlExportValue.
QString itemPage(const PageTemplate &prepared, CDataFile &db, CDataFile::slinedata *record,
                 PictureCopies *pictures, Created *created)
{
    QString page;
    for (int i = 0; i < prepared.pieces.size(); ++i) {
        const QString &piece = prepared.pieces.at(i);
        const int field = prepared.fields.at(i);
        if (field < 0) {
            page += piece;
        } else if (db.doc.docHeader.at(field).type == CDataFile::TypeImageList) {
            page += htmlExportImageList(db, record, field, piece, pictures, created);
        } else {
            page += htmlExportValue(db, record, field, piece, prepared.ownFolder);
        }
    }
    return page;
}

// For one page: prepares the template and lists the images folder each call, so many pages should
// use the prepared overload.
QString itemPage(const QString &templateText, CDataFile &db, CDataFile::slinedata *record,
                 const QString &imagesFolder, Created *created)
{
    PictureCopies pictures(imagesFolder);
    return itemPage(pageTemplate(templateText, db), db, record, &pictures, created);
}

} // namespace HtmlExport

namespace {

// Serves the progress box at most every few tens of milliseconds.
class HtmlExportProgress
{
public:
    // Joins the progress box, which may be null, with an optional stop call.
    HtmlExportProgress(ProgressSink *sink, std::function<bool()> stop)
        : m_sink(sink), m_stop(std::move(stop))
    {
    }
    // False once a stop was asked for.
    bool step(double value, bool last)
    {
        // ServingClock decides whether this call updates the box, and last is passed on to it.
        if (m_sink && m_clock.due(last))
            m_sink->setValue(value);
        return !((m_sink && m_sink->wasCanceled()) || (m_stop && m_stop()));
    }

private:
    ProgressSink *m_sink;
    std::function<bool()> m_stop;
    ServingClock m_clock;
};

// Runs work on a thread of its own while the GUI thread goes on serving
// events: the progress box repaints and answers while the files are
// synced, swapped and removed. Returns once work is done. With stop, after
// each pass over the events a true cancelled() is handed to the work
// through *stop (the box's state is the GUI thread's to read).
void htmlExportAside(const std::function<void()> &work, std::atomic<bool> *stop = nullptr,
                     const std::function<bool()> &cancelled = {})
{
    // After each pass over the events the GUI thread reads cancelled() and raises *stop once; it
    // is never lowered again.
    runServingEvents(work, [stop, &cancelled] {
        if (stop && !*stop && cancelled && cancelled())
            *stop = true;
    });
}

// One exported grid row. recordId and position are resolved once before writing. position is the
// record's index in doc.lines; -1 means no item page and no thumbnails.
struct HtmlExportRow
{
    int row = -1;
    int recordId = -1;
    int position = -1; // -1: no record
};

} // namespace

bool HtmlExportRun::run(const Context &context)
{
    using namespace HtmlExport;
    CDataGrid *grid = context.grid;
    CDataFile *db = context.db;
    ReportPrompts *prompts = context.prompts;
    if (!grid || !db || !prompts)
        return false;
    // An empty answer means the question was cancelled, and nothing has been made yet.
    const QString chosen
        = prompts->askFolder(tr_("Save folder"),
                             CAppSettings::getDefaultDocFolder(QString()), context.window);
    if (chosen.isEmpty())
        return false;
    ProgressSink *progress = prompts->progress(context.window);
    // The files go plainly into a fresh folder and take the chosen folder's
    // place at the end with one sync: an earlier export stays whole until
    // then, and a cancel removes the fresh folder alone.
    StagedFolder stage(chosen, stageRecord(context.settings));
    // The context's exchange and link calls replace the stage's own only when they are set.
    stage.onStep = context.onCommitStep;
    if (context.fileCalls.exchange)
        stage.calls.exchange = context.fileCalls.exchange;
    if (context.fileCalls.link)
        stage.calls.link = context.fileCalls.link;
    Created created;
    if (progress)
        progress->begin(tr_("Generating report..."), 0, 100);
    // end closes the box and abandon removes the fresh folder off the GUI thread. fail does both,
    // shows the error and returns false, so each failure after the folder question leaves the
    // chosen folder as it was.
    const auto end = [progress] {
        if (progress)
            progress->end();
    };
    const auto abandon = [&] { htmlExportAside([&stage] { stage.abandon(); }); };
    const auto fail = [&] {
        abandon();
        end();
        prompts->showMessage(tr_("Error"), tr_("Can't create file!"), context.window);
        return false;
    };
    // Rows.
    QVector<int> rows;
    // Without given rows, all rows are taken, or only the selected ones if asked. They are sorted
    // by visual index, so the export follows the order on screen: rows 0,1,2 shown as 2,0,1 export
    // as 1,2,0.
    if (context.isSelected) {
        rows = context.itemRows;
    } else {
        bool selectedOnly = false;
        if (GridRecordRows::hasSelection(*grid)) {
            const int choice = prompts->askPrintChoice(context.window);
            if (choice == ReportPrompts::PrintClosed) {
                // As before the question: the folders are made.
                QDir().mkpath(chosen + QLatin1String("/items/images"));
                end();
                return false;
            }
            selectedOnly = choice == ReportPrompts::PrintSelected;
        }
        QVector<QPair<int, int>> byVisual;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (!selectedOnly || grid->isRowSelected(row))
                byVisual.append({ grid->verticalHeader()->visualIndex(row), row });
        }
        std::sort(byVisual.begin(), byVisual.end());
        for (const auto &entry : qAsConst(byVisual))
            rows << entry.second;
    }
    // The folder is claimed once the writing starts: while the question
    // above is up, another export may write into it.
    bool begun = false;
    htmlExportAside([&] { begun = stage.begin(); });
    // Only when begin fails and the stage reports the folder in use is the message about another
    // export given; any other failure of begin gets the plain error.
    if (!begun && stage.inUse()) {
        // Another window or instance of the program exports there.
        end();
        prompts->showMessage(
            tr_("Error"),
            tr_("Another export is writing into this folder. Try again when it has finished."),
            context.window);
        return false;
    }
    if (!begun)
        return fail();
    const QString folder = stage.path();
    // Pictures the earlier export holds stay there and are carried over.
    const QString earlierImages = stage.target() + QLatin1String("/items/images");
    const QString items = folder + QLatin1String("/items");
    const QString images = items + QLatin1String("/images");
    if (!htmlExportMakeFolder(images, &created))
        return fail();

    QVector<HtmlExportRow> taken;
    taken.reserve(rows.size());
    for (const int row : qAsConst(rows)) {
        HtmlExportRow r;
        r.row = row;
        // A row whose record id is unknown, or whose index is outside doc.lines, keeps position
        // -1.
        if (grid->recordIdOfRow(row, &r.recordId)) {
            const int position = db->getIndex(r.recordId);
            if (position >= 0 && position < db->doc.lines.size())
                r.position = position;
        }
        taken << r;
    }

    // Index head.
    const ListReport::Columns columns
        = ListReport::walkColumns(*grid->model(), *grid->horizontalHeader(), db);
    const QString own = ListReport::ownFolder(db);
    QString index = QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">             \r\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">             \r\n"
        "<head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
        "\r\n<title>");
    index += HtmlText::escape(db->doc.docName)
        + QLatin1String("</title>\r\n<style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px "
                        "4px 4px; }\r\nth {\r\npadding: 4px 4px 4px 4px; } </style>"
                        "</head>\r\n<body>\r\n<table rules=\"all\" border=\"1\" "
                        "align=\"center\"><thead>\r\n<tr>");
    for (const ListReport::Column &column : columns.shown) {
        const QString title
            = grid->model()->headerData(column.logical, Qt::Horizontal).toString();
        // An empty column title leaves the header cell empty.
        index += QLatin1String("<th>")
            + (title.isEmpty() ? QString() : ListReport::cellHtml(title, own, true))
            + QLatin1String("</th>");
    }
    index += QLatin1String("</tr></thead>\r\n<tbody>");

    // The no-image picture.
    QImage noImage(context.settings ? context.settings->imagesPath + QLatin1String("noimage.png")
                                    : QString());
    if (noImage.isNull()) {
        noImage = QImage(80, 80, QImage::Format_RGB32);
        noImage.fill(Qt::white);
    }
    const QString noImageFile = images + QLatin1String("/thumb-noimage.png");
    htmlExportNoteFile(noImageFile, &created);
    ListReport::scaledThumbnail(noImage).save(noImageFile, "PNG");
    const QString noImageTag = QLatin1String(
        "<img src=\"items/images/thumb-noimage.png\" hspace=\"1\" vspace=\"1\" />");

    // Index rows.
    HtmlExportProgress served(progress, context.stopRequested);
    // With no rows both loops are skipped, so the progress divisions by n never run.
    const int n = taken.size();
    const bool thumbColumn = columns.thumbLogical >= 0;
    const QString indexFile = folder + QLatin1String("/index.html");
    for (int i = 0; i < n; ++i) {
        const HtmlExportRow &r = taken.at(i);
        index += QLatin1String("<tr>");
        bool first = true;
        for (const ListReport::Column &column : columns.shown) {
            index += QLatin1String("<td>");
            const QModelIndex cell = grid->cell(r.row, column.logical);
            if (cell.isValid()) {
                QString content;
                // The thumbnail column gets one thumb<position>_<j>.jpg per stored thumbnail, or
                // the no-image picture when there are none; a row without a record leaves the cell
                // empty.
                if (thumbColumn && column.logical == columns.thumbLogical) {
                    if (r.position >= 0) {
                        const QList<QImage> thumbs = context.storage
                            ? context.storage->getThumbImage(r.position)
                            : QList<QImage>();
                        for (int j = 0; j < thumbs.size(); ++j) {
                            const QString name = thumbnailFileName(r.position, j);
                            const QString path = images + QLatin1Char('/') + name;
                            htmlExportNoteFile(path, &created);
                            ListReport::scaledThumbnail(thumbs.at(j)).save(path, "JPG");
                            content += QLatin1String("<img src=\"items/images/") + name
                                + QLatin1String("\" hspace=\"1\" vspace=\"1\" />");
                        }
                        if (thumbs.isEmpty())
                            content = noImageTag;
                    }
                } else {
                    content = ListReport::cellHtml(cell.data().toString(), own, true);
                }
                // The first valid cell of each row links to that record's item page.
                if (first) {
                    index += QLatin1String("<a href=\"items/item") + QString::number(r.recordId)
                        + QLatin1String(".html\">") + content + QLatin1String("</a>");
                    first = false;
                } else {
                    index += content;
                }
            }
            index += QLatin1String("</td>");
        }
        index += QLatin1String("</tr>");
        // The index rows take progress 0 to 30: with n = 4, the second row gives 15. A stop
        // removes the fresh folder and returns quietly.
        if (!served.step(30.0 * (i + 1) / n, i + 1 == n)) {
            abandon();
            end();
            return false;
        }
    }
    index += QLatin1String("\r\n</tbody></table>\r\n</body>\r\n</html>");
    // The index and the listing of the pictures grow with the collection:
    // off the GUI thread, the box answering meanwhile.
    bool indexWritten = false;
    htmlExportAside([&] { indexWritten = writePlainUtf8File(indexFile, index); });
    if (!indexWritten)
        return fail();

    // Item pages.
    const QString prepared = copyLayoutResources(
        folder, context.templateText, *db,
        context.settings ? context.settings->getLocalDataPath() : QString(), &created);
    const PageTemplate pages = pageTemplate(prepared, *db);
    std::unique_ptr<PictureCopies> pictures;
    htmlExportAside(
        [&] { pictures = std::make_unique<PictureCopies>(images, earlierImages); });
    for (int i = 0; i < n; ++i) {
        const HtmlExportRow &r = taken.at(i);
        if (r.position >= 0) {
            // Pages are named by record id, as the index links them; rows without a record get
            // none.
            const QString path
                = items + QLatin1String("/item") + QString::number(r.recordId) + QLatin1String(".html");
            htmlExportNoteFile(path, &created);
            if (!writePlainUtf8File(path, itemPage(pages, *db, db->doc.lines.at(r.position),
                                                   pictures.get(), &created)))
                return fail();
        }
        // The item pages take progress 30 to 100: with n = 4, the second page gives 65.
        if (!served.step(30.0 + 70.0 * (i + 1) / n, i + 1 == n)) {
            abandon();
            end();
            return false;
        }
    }
    // A Cancel given while the files are carried over and synced still
    // counts, up to the swap.
    bool committed = false;
    // The GUI thread raises stop when the box is cancelled during the commit; the stage reads it
    // through stopAsked on the worker thread.
    std::atomic<bool> stop{ false };
    stage.stopAsked = [&stop] { return stop.load(); };
    htmlExportAside([&] { committed = stage.commit(); }, &stop,
                    [&served] { return !served.step(100.0, false); });
    // A commit that stopped on Cancel removes the fresh folder without an error message.
    if (!committed && stop) {
        abandon();
        end();
        return false;
    }
    if (!committed)
        return fail();
    end();
    return true;
}

// The record of stages is "<local data path>/export-stages"; without settings it is empty.
QString HtmlExportRun::stageRecord(CAppSettings *settings)
{
    return settings ? QDir(settings->getLocalDataPath()).filePath(QStringLiteral("export-stages"))
                    : QString();
}

void HtmlExportRun::removeLeftStagesLater(CAppSettings *settings)
{
    const QString record = stageRecord(settings);
    // Nearly always there is nothing to do: one look on this thread.
    if (record.isEmpty() || !QFileInfo::exists(record))
        return;
    // Only when the record exists does the removal of leftover stages run on a pool thread; record
    // is captured by value, so it outlives this call.
    QThreadPool::globalInstance()->start([record] { StagedFolder::removeLeftStages(record); });
}
