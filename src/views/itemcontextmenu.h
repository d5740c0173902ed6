#pragma once

#include <QMenu>
#include <QString>
#include <QStringList>

class QMouseEvent;
class QAbstractItemView;

// The item menu of the record views: the commands on the selected items,
// shown by a right click on the grid, a card or a tree node. Each entry's
// object name is the name of the workspace slot it runs; the workspace
// connects entry(name)->triggered to that slot.
class ItemContextMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ItemContextMenu(QWidget *parent = nullptr);

    // The slot names of the entries, in menu order (the six eBay entries of
    // the "Find on eBay" submenu after "OnLookDelcampe").
    static QStringList slotNames();
    // The entry running the slot; null for an unknown name.
    QAction *entry(const QString &slotName) const;
    QMenu *eBayMenu() const { return m_eBayMenu; }

    // "font-size: <12 x text scale, up to 6 significant digits>px;".
    static QString styleSheetFor(double textScale);
    // Whether a press on the views opens the menu: a right-button press while
    // the grid has a selection and its current row has a column-0 item.
    static bool opensFor(Qt::MouseButton button, const QAbstractItemView *grid);
    // The handling of a press on the grid (or a card or a tree node, given as
    // a right press at the cursor): restyles the menu by the text scale on
    // every press, then pops it up at the press's global position when
    // opensFor allows. True when it was shown.
    bool handlePress(const QMouseEvent *event, const QAbstractItemView *grid, double textScale);

private:
    QAction *addEntry(QMenu *menu, const QString &label, const QString &slotName);

    QMenu *m_eBayMenu = nullptr;
};
