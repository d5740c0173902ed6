#pragma once

#include "scrollarea.h"

class ChipListWidget;

// The scroll area around a chip list: the list as its widget (not resized
// with the area, laid out again on every resize), the dark background, the
// vertical scroll bar always on and no horizontal one, and the list's drop
// announcements relayed as signalPress().
class ChipListArea : public ScrollArea
{
    Q_OBJECT

public:
    // Takes ownership of the list. scrollBarPrefix names the second styling
    // of the scroll bars.
    ChipListArea(CAppSettings *settings, const QString &parentClassName, QWidget *parent,
                 ChipListWidget *list, const QString &scrollBarPrefix);
    ~ChipListArea() override;

    ChipListWidget *chipList() const { return m_list; }

signals:
    void signalPress();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ChipListWidget *m_list = nullptr;
};
