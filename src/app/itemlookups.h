#pragma once

#include "marketplacelinks.h"

class CAppSettings;
class CDataFile;
class CDataGrid;
class CStorage;
class QWidget;

// The item menu's look-ups: marketplace searches for the chosen items, opened
// in the default browser, and the hand-over of the current item's first
// picture to the maker's stamp identification program (Vondrel).
//
// The words searched come from the template's field "id", else "title"; the
// category words from the optional field "cat". A template with neither
// "id" nor "title" makes every look-up do nothing.
namespace ItemLookups {

// At most this many search pages open for one command.
constexpr int kMaxPages = 10;
// Handing a picture to a running Vondrel: the wait for the second start to
// begin and the wait for it to end before it is ended.
constexpr int kVondrelStartWaitMs = 10000;
constexpr int kVondrelFinishWaitMs = 500;

// The waits in use (the constants above unless a test shortened them).
struct Waits
{
    int vondrelStartMs = kVondrelStartWaitMs;
    int vondrelFinishMs = kVondrelFinishWaitMs;
};
Waits &waits();

// eBay (one of the six sites) or Delcampe: walks the grid's rows from the
// first to the last and opens a search for each selected row's item, at most
// kMaxPages; a selected row whose record is gone ends the walk. Returns the
// number of pages opened.
int searchSelected(CDataFile *db, CDataGrid *grid, MarketplaceLinks::Site site);

// SW: a search for the grid's current item only. True when a page opened.
bool searchCurrentOnSW(CDataFile *db, CDataGrid *grid);

// Vondrel: without the program (CAppSettings::vondrelPath) offers the maker's
// page about it; an item without pictures gets "No image!"; otherwise the
// current item's first picture goes to it with "/SELALL", by a detached start
// or, while it runs, by a second short start.
void identifyCurrentStamp(CDataFile *db, CDataGrid *grid, CStorage *storage,
                          CAppSettings *settings, QWidget *parent);

// The maker's page about Vondrel.
QUrl vondrelPage(const CAppSettings *settings);

} // namespace ItemLookups
