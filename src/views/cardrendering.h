#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

class CDataFile;
class CReportCreatorWin;
class QAbstractItemDelegate;

// What draws the cards of the record list: the card view's delegate and the
// hidden designer windows that hold the card document the cards are drawn
// from. The report library provides it and the program installs it into the
// record list; without one the cards are listed but not drawn.
// One stored card design as the card chooser lists it: its name and its
// card index (its position in the database's card list). Designs that do
// not read are not listed, so a listed design's row and its card index may
// differ.
struct ListedCard
{
    QString name;
    int cardIndex = -1;
    bool operator==(const ListedCard &o) const { return name == o.name && cardIndex == o.cardIndex; }
};

class CardRendering
{
public:
    virtual ~CardRendering() = default;

    // The card view's delegate; owned by the rendering.
    virtual QAbstractItemDelegate *delegate() = 0;
    // A new hidden designer window in card mode holding the stored card
    // design at cardIndex of the database's card list, or the built-in
    // default card when cardIndex is -1.
    virtual CReportCreatorWin *makeCardWindow(CDataFile *dataFile, int cardIndex) = 0;
    virtual void deleteCardWindow(CReportCreatorWin *window) = 0;
    // The size of the window's current card page in page units; empty when
    // the window holds no page.
    virtual QSizeF cardPageSize(const CReportCreatorWin *window) const = 0;
    // The database's stored designs that read, in card-index order.
    virtual QList<ListedCard> listedCards(CDataFile *dataFile) const = 0;
};
