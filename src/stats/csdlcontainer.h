#pragma once

#include "chiplistarea.h"
#include "chiplistwidget.h"
#include "csdlitem.h"

// A data-set list of the Statistic Manager: chips 150 x 44 every 48 pixels,
// announcing every drop with signalRel(). One built without keepsDrops (the
// available data sets) refuses drags on entry, so a chip dragged onto it
// returns to its list.
class CSDLContainerWidget : public ChipList<CSDLItem>
{
    Q_OBJECT

public:
    CSDLContainerWidget(CAppSettings *settings, bool keepsDrops, QWidget *parent = nullptr);
};

// The Statistic Manager's scroll area around one data-set list. It carries
// the property "CSDLContainer_" and keeps, unapplied, a style sheet the
// dialog may use for it.
class CSDLContainer : public ChipListArea
{
    Q_OBJECT

public:
    CSDLContainer(CAppSettings *settings, const QString &parentClassName,
                  QWidget *parent = nullptr, bool keepsDrops = true);

    CSDLContainerWidget *widget() const { return m_widget; }
    QString getDefaultStylesheet() const { return defaultStyleSheet; }

    QString defaultStyleSheet;

private:
    CSDLContainerWidget *m_widget = nullptr;
};
