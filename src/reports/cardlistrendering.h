#pragma once

#include "cardrendering.h"

#include <memory>

class CListWidget;
class CStorage;
class viewItemDelegate;

// The cards of the record list drawn by the report engine: the card delegate
// and the hidden card designer windows holding the chosen card design or the
// built-in default card.
class CardListRendering : public CardRendering
{
public:
    explicit CardListRendering(CStorage *storage);
    ~CardListRendering() override;

    // Installs a rendering over the image store into the record list.
    static void install(CListWidget *list, CStorage *storage);

    QAbstractItemDelegate *delegate() override;
    viewItemDelegate *cardDelegate() const { return m_delegate.get(); }
    CReportCreatorWin *makeCardWindow(CDataFile *dataFile, int cardIndex) override;
    void deleteCardWindow(CReportCreatorWin *window) override;
    QSizeF cardPageSize(const CReportCreatorWin *window) const override;
    QList<ListedCard> listedCards(CDataFile *dataFile) const override;

    // Makes the window's document the built-in default card: a page of
    // 150 x 150 units named "Cards" with template field 1 above field 0.
    static void makeDefaultCard(CReportCreatorWin *window, CDataFile *dataFile);

private:
    std::unique_ptr<viewItemDelegate> m_delegate;
};
