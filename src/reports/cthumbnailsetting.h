#pragma once

#include <QList>
#include <QPoint>
#include <QSize>

class CDataFile;
class CREPage;
class CReportPE;

// The quick-card parameters: the fields listed under the icon and to its
// right, the icon size and the card size. They are not stored anywhere.
struct itemViewParam
{
    QList<int> bottomFields { 0 };
    QList<int> rightFields;
    int iconSize = 70;
    int cardSize = 200;
};

// How a field is placed on a card.
struct reourtParamSet
{
    int imageIndex = -1; // which picture a record-image item shows
    int alignment = 1; // Qt alignment flags of the text: 1 left, 4 centred
};

// Placing the fields of a card design.
class CThumbnailSetting
{
public:
    // The quick-card parameters; the database is not read, every use starts
    // from the same values.
    static itemViewParam loadSettings(CDataFile *dataFile);

    // Adds to the page a holder with a data item for the record-template
    // field, placed at a position of the document's canvas (mapped back to
    // the page and kept inside it), with a 12 point font. An Image List
    // field gives a record-image item, an Icon field an all-images item. A
    // field index naming no field still adds the item, without title or
    // field identifier.
    static void addField(QPoint canvasPos, int fieldIndex, CREPage *page, CReportPE *doc,
                         CDataFile *dataFile, QSize size, reourtParamSet params);
};
