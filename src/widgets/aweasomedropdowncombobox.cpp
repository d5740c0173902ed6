/*
 * Keeps the combo's choices as two ordered parts: items that already have menu rows, then entries
 * waiting for theirs. The index of a choice is its position across both parts. makeRows turns
 * every waiting entry into an item, and is called when the menu asks for its rows, before any
 * addAction and after any row is chosen. Choosing a row triggers setTitle and then zaplatka, which
 * makes the checked row current. setCurrentIndex unchecks the old choice, checks the new one and
 * updates the title.
 */
#include "aweasomedropdowncombobox.h"

#include "aweasomeactioncombobox.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "cuttolength.h"

#include <QFontMetrics>

AweasomeDropDownComboBox::AweasomeDropDownComboBox(QWidget *parent)
    : AweasomeDropDownList(parent)
{
    fitTitleToText = true;
    alignMenu->setFontItemSize(10);
    alignMenu->setItemHeight(20);
    alignMenu->setDisableIcon(true);
    alignMenu->setMaxMenuHeight(800);
    titleWidthOffset = 35;
    titleBtn->setPaddingIconRight(0);
    // The menu calls this maker, so deferred entries become rows only when the menu needs them.
    alignMenu->setRowMaker([this] { makeRows(); });
}

AweasomeActionComboBox *AweasomeDropDownComboBox::makeItem(const QString &text)
{
    auto *item = new AweasomeActionComboBox(text, alignMenu->getFontItem(), this);
    alignMenu->addAction(item);
    item->setEmitOwnTrigger(true);
    connect(item, &AweasomeActionComboBox::signalTriggered_, this,
            qOverload<AweasomeActionComboBox *>(&AweasomeDropDownComboBox::setTitle));
    connect(item, &QAction::triggered, this, &AweasomeDropDownComboBox::zaplatka);
    item->setCheckable(true);
    // The new item's index is its position, which stays correct only because every entry was
    // turned into an item first.
    item->setIndex(int(items.size()));
    items.push_back(item);
    return item;
}

AweasomeActionComboBox *AweasomeDropDownComboBox::addAction(const QString &text)
{
    if (!alignMenu)
        return nullptr;
    // The entries before it get their rows first: the menu keeps the order.
    makeRows();
    AweasomeActionComboBox *item = makeItem(text);
    resizeViaText(item->text());
    if (needEmitSizeChanged)
        emit sizeChanged(size());
    return item;
}

AweasomeActionComboBox *AweasomeDropDownComboBox::addAction(const QString &text,
                                                            const QVariant &data)
{
    AweasomeActionComboBox *item = addAction(text);
    if (item)
        item->setData(data);
    return item;
}

AweasomeActionComboBox *
AweasomeDropDownComboBox::addAction(const QString &begin, const QString &end, const QVariant &data)
{
    AweasomeActionComboBox *item = addAction(begin + end, data);
    if (item) {
        item->setTitleBegin(begin);
        item->setTitleEnd(end);
    }
    return item;
}

void AweasomeDropDownComboBox::addEntry(const QString &text, const QVariant &data)
{
    addEntry(text, QString(), data);
}

void AweasomeDropDownComboBox::addEntry(const QString &begin, const QString &end,
                                        const QVariant &data)
{
    if (!alignMenu)
        return;
    Entry entry;
    entry.text = begin + end;
    entry.begin = begin;
    entry.end = end;
    entry.data = data;
    entries.push_back(entry);
    // An entry widens the combo just as a made row would, so the width does not change when the
    // row is later made.
    resizeViaText(entry.text);
    if (needEmitSizeChanged)
        emit sizeChanged(size());
}

void AweasomeDropDownComboBox::makeRows()
{
    if (entries.empty() || !alignMenu)
        return;
    std::vector<Entry> waiting;
    // The entries are emptied before the loop. For example, with 2 items and 3 entries, the new
    // rows get indices 2, 3 and 4, and a nested makeRows call finds nothing left to make.
    waiting.swap(entries);
    for (const Entry &entry : waiting) {
        AweasomeActionComboBox *item = makeItem(entry.text);
        item->setData(entry.data);
        item->setTitleBegin(entry.begin);
        item->setTitleEnd(entry.end);
        if (entry.checked)
            item->setChecked(true);
        if (entry.iconHidingSet)
            item->setHideIcon(entry.iconHidden);
    }
}

void AweasomeDropDownComboBox::setItemChecked(int index, bool checked)
{
    // Indices past the items fall into the entries. For example, with 2 items, index 3 is
    // entries[1].
    if (index < int(items.size()))
        items.at(index)->setChecked(checked);
    else
        entries.at(index - items.size()).checked = checked;
}

void AweasomeDropDownComboBox::setTitle(const QString &text)
{
    AweasomeDropDownList::setTitle(text, false);
}

void AweasomeDropDownComboBox::setTitle(AweasomeActionComboBox *item)
{
    if (item)
        showTitleOf(item->text(), item->getTitleBegin(), item->getTitleEnd());
}

void AweasomeDropDownComboBox::showTitleOf(const QString &text, const QString &begin,
                                           const QString &end)
{
    if (!titleBtn)
        return;
    const QFont font = titleBtn->font();
    // A beginning wider than 200 pixels is shortened to 200 before the end is added. For example,
    // a 250-pixel beginning is cut and shown followed by its full end.
    if (QFontMetrics(font).horizontalAdvance(begin) > kTitleBeginMaxWidth)
        setTitle(cutToLength(begin, kTitleBeginMaxWidth, font) + end);
    else
        setTitle(text);
}

void AweasomeDropDownComboBox::zaplatka()
{
    // The menu has already checked the chosen row (and, in its exclusive
    // group, only that one). Another checked row becomes current; choosing
    // the current row again keeps it current and checked.
    makeRows();
    // The first checked row other than the current one wins.
    for (int i = 0; i < count(); ++i) {
        if (i != currentIndex && items.at(i)->isChecked()) {
            setCurrentIndex(i);
            return;
        }
    }
    if (currentIndex >= 0 && currentIndex < count())
        items.at(currentIndex)->setChecked(true);
}

void AweasomeDropDownComboBox::setCurrentIndex(int index)
{
    // A value out of range, such as -1, is stored as it is without emitting anything, so the next
    // valid index always counts as a change.
    if (index < 0 || index >= count()) {
        currentIndex = index;
        return;
    }
    // The old current item is unchecked first, so at most one choice is checked.
    if (currentIndex >= 0 && currentIndex < count() && currentIndex != index)
        setItemChecked(currentIndex, false);
    currentIndex = index;
    // The current item shows its check mark whichever way it was chosen.
    setItemChecked(index, true);
    emit currentIndexChanged(index);
    // What the signal's receivers did may have made the rows or emptied the
    // combo.
    if (index >= count())
        return;
    if (index < int(items.size())) {
        setTitle(items.at(index));
    } else {
        const Entry &entry = entries.at(index - items.size());
        showTitleOf(entry.text, entry.begin, entry.end);
    }
}

AweasomeActionComboBox *AweasomeDropDownComboBox::getItem(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    // The getter is const but must create rows, hence the cast.
    const_cast<AweasomeDropDownComboBox *>(this)->makeRows();
    return items.at(index);
}

QVariant AweasomeDropDownComboBox::itemData(int index) const
{
    if (index < 0 || index >= count())
        return QVariant();
    if (index >= int(items.size()))
        return entries.at(index - items.size()).data;
    const AweasomeActionComboBox *item = items.at(index);
    // An item that is not inited reports no data.
    if (!item->isInited())
        return QVariant();
    return item->data();
}

void AweasomeDropDownComboBox::setMenuItemBackgroundColorActive(const QColor &color)
{
    if (alignMenu)
        alignMenu->setMenuItemBackgroundColorActive(color);
    // The menu shows a checkable row's glyph label as its check state was
    // at a recolouring; a row made later does the same.
    for (Entry &entry : entries) {
        entry.iconHidingSet = true;
        entry.iconHidden = !entry.checked;
    }
}

void AweasomeDropDownComboBox::clear()
{
    // Only the pointers held here are dropped; what happens to the rows is left to the menu's
    // clear.
    items.clear();
    entries.clear();
    if (alignMenu)
        alignMenu->clear();
    // A later choice of the item at the old index must count as a change.
    currentIndex = -1;
}
