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
}

AweasomeActionComboBox *AweasomeDropDownComboBox::addAction(const QString &text)
{
    if (!alignMenu)
        return nullptr;
    auto *item = new AweasomeActionComboBox(text, alignMenu->getFontItem(), this);
    alignMenu->addAction(item);
    item->setEmitOwnTrigger(true);
    connect(item, &AweasomeActionComboBox::signalTriggered_, this,
            qOverload<AweasomeActionComboBox *>(&AweasomeDropDownComboBox::setTitle));
    connect(item, &QAction::triggered, this, &AweasomeDropDownComboBox::zaplatka);
    item->setCheckable(true);
    item->setIndex(int(items.size()));
    items.push_back(item);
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

void AweasomeDropDownComboBox::setTitle(const QString &text)
{
    AweasomeDropDownList::setTitle(text, false);
}

void AweasomeDropDownComboBox::setTitle(AweasomeActionComboBox *item)
{
    if (!item || !titleBtn)
        return;
    QString text = item->text();
    const QFont font = titleBtn->font();
    const QString begin = item->getTitleBegin();
    if (QFontMetrics(font).horizontalAdvance(begin) > kTitleBeginMaxWidth)
        text = cutToLength(begin, kTitleBeginMaxWidth, font) + item->getTitleEnd();
    setTitle(text);
}

void AweasomeDropDownComboBox::zaplatka()
{
    // The menu has already checked the chosen row (and, in its exclusive
    // group, only that one). Another checked row becomes current; choosing
    // the current row again keeps it current and checked.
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
    if (index < 0 || index >= count()) {
        currentIndex = index;
        return;
    }
    if (currentIndex >= 0 && currentIndex < count() && currentIndex != index)
        items.at(currentIndex)->setChecked(false);
    currentIndex = index;
    // The current item shows its check mark whichever way it was chosen.
    items.at(index)->setChecked(true);
    emit currentIndexChanged(index);
    setTitle(items.at(index));
}

AweasomeActionComboBox *AweasomeDropDownComboBox::getItem(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return items.at(index);
}

QVariant AweasomeDropDownComboBox::itemData(int index) const
{
    const AweasomeActionComboBox *item = getItem(index);
    if (!item || !item->isInited())
        return QVariant();
    return item->data();
}

void AweasomeDropDownComboBox::setMenuItemBackgroundColorActive(const QColor &color)
{
    if (alignMenu)
        alignMenu->setMenuItemBackgroundColorActive(color);
}

void AweasomeDropDownComboBox::clear()
{
    items.clear();
    if (alignMenu)
        alignMenu->clear();
    // A later choice of the item at the old index must count as a change.
    currentIndex = -1;
}
