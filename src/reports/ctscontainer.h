#pragma once

#include "chiplistarea.h"
#include "chiplistwidget.h"
#include "ctsitem.h"

// A field list of the quick cards creator: chips 150 x 22 every 24 pixels,
// announcing every drop with signalRel(); one built without keepsDrops takes
// the chips dragged onto it and throws them away.
class CTSContainerWidget : public ChipList<CTSItem>
{
    Q_OBJECT

public:
    CTSContainerWidget(CAppSettings *settings, bool keepsDrops, QWidget *parent = nullptr);
};

// The quick cards creator's scroll area around one field list.
class CTSContainer : public ChipListArea
{
    Q_OBJECT

public:
    CTSContainer(CAppSettings *settings, const QString &parentClassName,
                 QWidget *parent = nullptr, bool keepsDrops = true);

    CTSContainerWidget *widget() const { return m_widget; }
    // Appends the text to the area's style sheet.
    void addStyleSheet(const QString &text);

private:
    CTSContainerWidget *m_widget = nullptr;
};
