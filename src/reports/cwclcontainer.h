#pragma once

#include "chiplistarea.h"
#include "chiplistwidget.h"
#include "cwclitem.h"

// A field list of the checklist and cards wizard: chips 150 x 22 every 24
// pixels. It never announces drops; one built without keepsDrops takes the
// chips dragged onto it and throws them away.
class CWCLContainerWidget : public ChipList<CWCLItem>
{
    Q_OBJECT

public:
    CWCLContainerWidget(CAppSettings *settings, bool keepsDrops, QWidget *parent = nullptr);
};

// The wizard's scroll area around one field list.
class CWCLContainer : public ChipListArea
{
    Q_OBJECT

public:
    CWCLContainer(CAppSettings *settings, const QString &parentClassName,
                  QWidget *parent = nullptr, bool keepsDrops = true);

    CWCLContainerWidget *widget() const { return m_widget; }

private:
    CWCLContainerWidget *m_widget = nullptr;
};
