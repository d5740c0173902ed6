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
    QListView *view = nullptr; // only to hide the row when hidden is set
    QStringList bottomTexts; // texts of the quick-card bottom fields
    QStringList rightTexts; // texts of the quick-card right fields
    QImage image; // left null by the record list
    int iconSize = 0;
    bool hidden = false;
    int *cardHeight = nullptr; // view pixels at zoom 1
    int *cardWidth = nullptr;
    double *zoom = nullptr; // 1.0 = 100 %
    int recordIndex = -1; // position in the database's record list
    int recordId = 0;
    CDataFile *dataFile = nullptr;
    CReportCreatorWin *cardWindow = nullptr; // holds the card document drawn
    bool selectedOnce = false; // set the first time the card is painted selected
    CDataFile::FILTERS_OP *searchElement = nullptr; // the fast-search condition
};

Q_DECLARE_METATYPE(itemView *)
