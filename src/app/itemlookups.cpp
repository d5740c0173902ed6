/*
 * Opens marketplace search pages for grid rows and hands the current item's first picture to the
 * identification program named in the settings. Each look-up maps a grid row to its record through
 * the row's record id and the database index, then reads the words and category fields as strings.
 * A row without a record, or a template without a words field, stops it. Only valid urls reach the
 * desktop's default handler.
 */
#include "itemlookups.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "cinfodlgwin.h"
#include "cstorage.h"
#include "makersite.h"
#include "platformshell.h"
#include "statictranslate.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace ItemLookups {

namespace {

// The record of the grid row; null when the row has no id or the id no
// record.
CDataFile::slinedata *lookupRecordOfRow(CDataFile *db, CDataGrid *grid, int row)
{
    int id = 0;
    // A negative row, and a row whose record id the grid does not report, both yield null.
    if (row < 0 || !grid->recordIdOfRow(row, &id))
        return nullptr;
    const int index = db->getIndex(id);
    // Both -1 and a position outside the list are refused before at() is called.
    if (index < 0 || index >= db->doc.lines.size())
        return nullptr;
    return db->doc.lines.at(index);
}

// The field of the words searched ("id", else "title") and of the category
// ("cat"); -1 when the template has none.
int lookupWordsField(const CDataFile *db)
{
    const int id = db->indexByFieldID(QStringLiteral("id"));
    // A template with an "id" field searches by it even when it also has "title".
    return id >= 0 ? id : db->indexByFieldID(QStringLiteral("title"));
}

int lookupCategoryField(const CDataFile *db)
{
    return db->indexByFieldID(QStringLiteral("cat"));
}

QString lookupFieldText(const CDataFile *db, const CDataFile::slinedata *record, int field)
{
    if (field < 0)
        return QString();
    // A missing field (-1) reads as an empty string, so a template without "cat" searches with no
    // category.
    return record->getStringValue(field, CDataFile::TypeString, db->doc.getFieldName(field));
}

void lookupOpen(const QUrl &url)
{
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

} // namespace

Waits &waits()
{
    static Waits current;
    return current;
}

int searchSelected(CDataFile *db, CDataGrid *grid, MarketplaceLinks::Site site)
{
    if (!db || !grid)
        return 0;
    const MarketplaceLinks links;
    int opened = 0;
    // The row count is read again after each row: opening a page runs no
    // event loop here, but a row may go while the desktop is asked.
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (!grid->isRowSelected(row))
            continue;
        // The limit is checked only on selected rows, so at most kMaxPages pages open however many
        // rows are selected.
        if (opened >= kMaxPages)
            break;
        const CDataFile::slinedata *record = lookupRecordOfRow(db, grid, row);
        if (!record)
            break;
        const int wordsField = lookupWordsField(db);
        // When the template has neither field, the first selected row ends the walk and 0 is
        // returned.
        if (wordsField < 0)
            break;
        const int categoryField = lookupCategoryField(db);
        const QString words = lookupFieldText(db, record, wordsField);
        const QString category = lookupFieldText(db, record, categoryField);
        QUrl url;
        if (site == MarketplaceLinks::Delcampe) {
            url = links.delcampeItemSearch(words, category);
        } else {
            // Without a "cat" field an empty list is passed, rather than the split of an empty
            // text.
            url = links.ebayItemSearch(
                site, MarketplaceLinks::splitWords(words),
                categoryField >= 0 ? MarketplaceLinks::splitWords(category) : QStringList(),
                MarketplaceLinks::drawTrackingNumbers());
        }
        lookupOpen(url);
        ++opened;
    }
    return opened;
}

bool searchCurrentOnSW(CDataFile *db, CDataGrid *grid)
{
    if (!db || !grid)
        return false;
    const CDataFile::slinedata *record = lookupRecordOfRow(db, grid, grid->currentRow());
    const int wordsField = lookupWordsField(db);
    if (!record || wordsField < 0)
        return false;
    const int categoryField = lookupCategoryField(db);
    const QString category = lookupFieldText(db, record, categoryField);
    const QUrl url = MarketplaceLinks().swItemSearch(
        MarketplaceLinks::splitWords(lookupFieldText(db, record, wordsField)),
        category.isEmpty() ? QStringList() : MarketplaceLinks::splitWords(category));
    lookupOpen(url);
    return url.isValid();
}

QUrl vondrelPage(const CAppSettings *settings)
{
    return MakerSite::webSiteUrl(settings).resolved(QUrl(QStringLiteral("vondrel.html")));
}

void identifyCurrentStamp(CDataFile *db, CDataGrid *grid, CStorage *storage,
                          CAppSettings *settings, QWidget *parent)
{
    if (!settings)
        return;
    // An empty path and a path that is not an existing file are both treated as not installed.
    const QString program = settings->vondrelPath;
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        const int answer = CInfoDlgWin::showCustomMessageBox(
            tr_("Question"), tr_("Vondrel is not installed!"), tr_("View"), settings,
            QString(), parent, tr_("Cancel"));
        // An answer of 0 is taken as the "View" button; any other answer opens nothing.
        if (answer == 0)
            lookupOpen(vondrelPage(settings));
        return;
    }
    if (!db || !grid || !storage)
        return;
    const CDataFile::slinedata *record = lookupRecordOfRow(db, grid, grid->currentRow());
    if (!record)
        return;
    // The picture list is always read from field 2, under the name the template's header gives it.
    const QString imageField = db->doc.getFieldName(2);
    if (record->getListIdNameImgSize(2, imageField) <= 0) {
        CInfoDlgWin::showInfoMessageBox(tr_("Message"), tr_("No image!"), settings, parent);
        return;
    }
    const idNameImg first = record->getListIdNameImgAt(2, 0, imageField);
    const QStringList arguments = { storage->getNamebyID(first.id, false),
                                    QStringLiteral("/SELALL") };
    // Not running: a detached start that is not waited for. Running: a short second start bounded
    // by the two waits from waits().
    if (!PlatformShell::isExecutableRunning(program))
        PlatformShell::startDetached(program, arguments);
    else
        PlatformShell::runBriefly(program, arguments, waits().vondrelStartMs,
                                  waits().vondrelFinishMs);
}

} // namespace ItemLookups
