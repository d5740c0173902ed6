#pragma once

#include <QSizeF>

class CDataFile;
class CReportCreatorWin;
class QAbstractItemDelegate;

// What draws the cards of the record list: the card view's delegate and the
// hidden designer windows that hold the card document the cards are drawn
// from. The report library provides it and the program installs it into the
// record list; without one the cards are listed but not drawn.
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
};
