/*
 * Keeps the card-design choice in entry 0 of a settings list, works out where the "Cards" popup
 * opens and how its entries split into "Next" levels, and opens a clicked preview image only when
 * it is a file inside the image folder. CardSetMenu owns the card part of that popup: each rebuild
 * first clears the previous entries, "Next" submenus and action group, then adds the given
 * "Manager" and "Scale" actions, "Default" and one checkable entry per card. Picking an entry
 * leaves only that one checked and emits choiceTriggered, after which checkedCardIndex reads the
 * choice back.
 */
#include "thumbsets.h"

#include <algorithm>

#include "aweasomeaction.h"
#include "aweasomepopupmenu.h"
#include "linkopener.h"
#include "statictranslate.h"

#include <QActionGroup>
#include <QUrl>

namespace ThumbSets {

int currentChoice(const QStringList &cardSettings, int cardCount)
{
    // Example: ["3"] with cardCount 5 gives 3, while ["7"] or ["abc"] gives -1.
    if (cardSettings.isEmpty())
        return -1;
    bool ok = false;
    const int k = cardSettings.first().toInt(&ok);
    return ok && k >= 0 && k < cardCount ? k : -1;
}

void storeChoice(QStringList &cardSettings, int cardIndex)
{
    // Any negative index is stored as "-1", so -5 is written as "-1".
    const QString value = cardIndex < 0 ? QStringLiteral("-1") : QString::number(cardIndex);
    if (cardSettings.isEmpty())
        cardSettings.append(value);
    else
        cardSettings[0] = value;
}

QVector<int> menuLevels(int cardCount, int screenHeight, int rowHeight)
{
    QVector<int> levels;
    if (cardCount <= 0)
        return levels;
    levels.append(0);
    int placed = 0; // c: entries counted at the present level
    for (int k = 0; k < cardCount; ++k) {
        ++placed;
        // A level is full when placed rows would exceed screenHeight less five rows. Example:
        // screenHeight 200, rowHeight 20 allows 5 rows, so the sixth card opens a level; the
        // result is 5, then 6 per later level, because placed restarts at 0 for the first entry
        // there. A rowHeight of 0 or less never splits.
        if (rowHeight > 0 && screenHeight - 5 * rowHeight < placed * rowHeight) {
            // A new "Next" level; its first entry counts as 0.
            levels.append(1);
            placed = 0;
        } else {
            ++levels.last();
        }
    }
    return levels;
}

QPoint popupPosition(const QPoint &buttonGlobal, int buttonWidth, int ribbonHeight)
{
    // Example: buttonGlobal (100, 50), width 40, ribbon 30 gives x 80 and y int(50 + 50.1) = 100,
    // so the popup opens at (80, 61).
    const int x = buttonGlobal.x() - buttonWidth / 2;
    const int y = int(buttonGlobal.y() + ribbonHeight * 1.67);
    return QPoint(x, y - 39);
}

QString clickedImagePath(const QString &url, const QString &imageFolder)
{
    QString path = url;
    if (path.startsWith(QLatin1String("data://")))
        path.remove(0, 7);
    return LinkOpener::fileInside(path, imageFolder);
}

bool openClickedImage(const QString &url, const QString &imageFolder)
{
    const QString path = clickedImagePath(url, imageFolder);
    if (path.isEmpty())
        return false;
    // No prompts: a picture outside the image folder is never opened.
    return LinkOpener::openLink(QUrl::fromLocalFile(path), imageFolder, nullptr);
}

} // namespace ThumbSets

CardSetMenu::CardSetMenu(AweasomePopupMenu *popup, QObject *parent)
    : QObject(parent)
    , m_popup(popup)
{
}

void CardSetMenu::clearCardPart()
{
    for (AweasomeAction *entry : qAsConst(m_entries)) {
        // Detaches each entry from this object's slots first, so deleting it cannot run the
        // triggered handler.
        disconnect(entry, nullptr, this, nullptr);
        delete entry;
    }
    m_entries.clear();
    // Each "Next" menu is a child of the one before: the last goes first.
    while (!m_nextMenus.isEmpty())
        delete m_nextMenus.takeLast();
    if (m_popup)
        m_popup->QMenu::clear();
    delete m_group;
    m_group = nullptr;
}

void CardSetMenu::rebuild(QAction *manager, QAction *scale, const QList<ListedCard> &cards,
                          int current, int screenHeight, int rowHeight)
{
    clearCardPart();
    if (!m_popup)
        return;
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    if (manager)
        m_popup->QMenu::addAction(manager);
    if (scale)
        m_popup->QMenu::addAction(scale);
    m_popup->addSeparator();

    const auto *managerRow = qobject_cast<AweasomeAction *>(manager);
    // Icon scale and font follow the "Manager" row when it is an AweasomeAction, else the popup's
    // own.
    const double iconScale = managerRow ? managerRow->getIconScale() : m_popup->getIconScale();
    const QFont font = managerRow ? managerRow->getFontItem() : m_popup->getFontItem();
    const auto addEntry = [&](QMenu *menu, const QString &text, int cardIndex, bool checked) {
        auto *entry = new AweasomeAction(iconScale, fa::check, text, m_group, font, m_popup);
        entry->setCheckable(true);
        entry->setChecked(checked);
        entry->setData(cardIndex);
        menu->addAction(entry);
        m_entries.append(entry);
        connect(entry, &QAction::triggered, this, [this, entry] {
            // The rows keep their own check marks: only the picked one stays.
            for (AweasomeAction *other : qAsConst(m_entries))
                other->setChecked(other == entry);
            emit choiceTriggered();
        });
        return entry;
    };
    // A current index that no listed card has falls back to checking "Default".
    const bool listed = std::any_of(cards.cbegin(), cards.cend(), [current](const ListedCard &c) {
        return c.cardIndex == current;
    });
    addEntry(m_popup, StaticTranslate::t(QStringLiteral("Default")), -1,
             current < 0 || !listed);

    int row = rowHeight;
    int placed = 0;
    QMenu *level = m_popup;
    for (int k = 0; k < cards.size(); ++k) {
        ++placed;
        // Same split rule as menuLevels: the new "Next" submenu is added to the level before it,
        // and its first card counts as placed 0.
        if (row > 0 && screenHeight - 5 * row < placed * row) {
            level
                = level->addMenu(QStringLiteral(" ") + StaticTranslate::t(QStringLiteral("Next")));
            m_nextMenus.append(level);
            placed = 0;
        }
        const ListedCard &card = cards.at(k);
        AweasomeAction *entry
            = addEntry(level, card.name, card.cardIndex, current >= 0 && card.cardIndex == current);
        // With rowHeight 0, the first card placed directly in the popup is measured after
        // polishing, with the popup's item height as the fallback. Until then the split test above
        // is skipped.
        if (row <= 0 && level == m_popup) {
            m_popup->ensurePolished();
            row = m_popup->actionGeometry(entry).height();
            if (row <= 0)
                row = m_popup->getItemHeight();
        }
    }
}

int CardSetMenu::checkedCardIndex() const
{
    const int p = checkedPosition();
    // Position 0 is "Default", so only positions above 0 read a card index from the entry's data.
    return p > 0 ? m_entries.at(p)->data().toInt() : -1;
}

int CardSetMenu::checkedPosition() const
{
    for (int p = 0; p < m_entries.size(); ++p) {
        if (m_entries.at(p)->isChecked())
            return p;
    }
    return -1;
}
