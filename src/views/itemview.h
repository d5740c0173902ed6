#pragma once

#include "cdatafile.h"

#include <QImage>
#include <QMetaType>
#include <QStringList>

class CReportCreatorWin;
class QListView;

// One card of the card view: the texts it shows and the shared cells that
// size every card. The card model hands out pointers to its items under the
// meta-type name "itemView *". Copies share the texts and the image; the
// three size cells belong to the list container, so all cards follow a change
// of card size or zoom without being rebuilt.
struct itemView
{
    QListView *listView = nullptr;
    QStringList firstTexts;
    QStringList secondTexts;
    QImage image;
    int iconSize = 0;
    bool hidden = false;
    int *cardHeight = nullptr;
    int *cardWidth = nullptr;
    double *zoomFactor = nullptr;
    int recordIndex = -1; // position in the database's record list
    int recordId = 0;
    CDataFile *dataFile = nullptr;
    CReportCreatorWin *cardHolder = nullptr; // the document the card is drawn from
    bool selected = false;
    CDataFile::FILTERS_OP *search = nullptr; // the fast-search condition
};

Q_DECLARE_METATYPE(itemView *)
