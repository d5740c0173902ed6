#pragma once

#include "cardrendering.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class AweasomeAction;
class AweasomePopupMenu;
class QAction;
class QActionGroup;
class QMenu;

// Thumbnail sets: which stored card design card mode draws, kept in entry 0
// of the database's card-view settings list ("-1" for the built-in default
// card, else the index of the stored card), and the clicked preview image.
namespace ThumbSets {

// The chosen stored card: entry 0 read as k when 0 <= k < cardCount; -1
// (the default card) otherwise, also for an empty list or a non-number.
int currentChoice(const QStringList &cardSettings, int cardCount);
// Stores the card index (-1, or any index below 0, the default card) as the
// choice: entry 0 replaced, or appended to an empty list.
void storeChoice(QStringList &cardSettings, int cardIndex);
// How many card entries each menu level takes, the popup first and then the
// chained "Next" submenus: a level is full once it would grow taller than
// the screen height less five rows.
QVector<int> menuLevels(int cardCount, int screenHeight, int rowHeight);
// Where the popup opens: under the middle of the "Cards" button pair, whose
// global top-left is buttonGlobal, 1.67 ribbon heights down, less 39 pixels.
QPoint popupPosition(const QPoint &buttonGlobal, int buttonWidth, int ribbonHeight);

// The local file a clicked preview image names ("data://" dropped from the
// front), when it is an existing regular file inside imageFolder (links
// followed); empty otherwise, so that nothing else is handed to the desktop.
QString clickedImagePath(const QString &url, const QString &imageFolder);
// Opens clickedImagePath with the desktop's default application; false when
// there is nothing to open.
bool openClickedImage(const QString &url, const QString &imageFolder);

} // namespace ThumbSets

// The card-set part of the popup under the ribbon's "Cards" buttons: the
// ribbon's "Manager" and "Scale" actions, a separator, "Default" and one
// checkable entry per stored card, chained into "Next" submenus so that no
// level is taller than the screen. Every opening rebuilds that part.
class CardSetMenu : public QObject
{
    Q_OBJECT

public:
    explicit CardSetMenu(AweasomePopupMenu *popup, QObject *parent = nullptr);

    // Fills the popup for the listed cards; current is the chosen card
    // index (-1 the default; an index not listed checks "Default"). rowHeight
    // 0 measures the first entry.
    void rebuild(QAction *manager, QAction *scale, const QList<ListedCard> &cards, int current,
                 int screenHeight, int rowHeight = 0);
    // "Default" followed by one entry per card, in list order.
    const QList<AweasomeAction *> &entries() const { return m_entries; }
    // Position of the first checked entry; -1 when none is.
    int checkedPosition() const;
    // The card index of the checked entry: -1 for "Default" or when none is
    // checked.
    int checkedCardIndex() const;
    // The submenus of the last rebuild, popup's first.
    const QList<QMenu *> &nextMenus() const { return m_nextMenus; }

signals:
    // An entry was picked (the workspace's OnCatChange).
    void choiceTriggered();

private:
    void clearCardPart();

    QPointer<AweasomePopupMenu> m_popup;
    QActionGroup *m_group = nullptr;
    QList<AweasomeAction *> m_entries;
    QList<QMenu *> m_nextMenus;
};
