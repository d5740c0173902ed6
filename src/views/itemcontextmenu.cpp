/*
 * Builds the item menu of the record views, names every action after the slot it should run, and
 * decides on a mouse press whether the menu pops up. The constructor and slotNames both walk
 * eBaySites, so the submenu's entries and the slot list share their order. The other names are
 * written out in both places, so an entry added to the constructor needs its name in slotNames
 * too. entry searches the menu's children recursively by object name, which reaches the submenu's
 * actions as well.
 */
#include "itemcontextmenu.h"

#include "statictranslate.h"

#include <QMouseEvent>
#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>

namespace {

// The submenu label and the name of the slot its entry runs.
struct EBaySite
{
    const char *domain;
    const char *slot;
};

constexpr EBaySite eBaySites[] = {
    { "ebay.com", "OnLookEBayCom" }, { "ebay.co.uk", "OnLookEBayCoUk" },
    { "ebay.fr", "OnLookEBayFr" },   { "ebay.de", "OnLookEBayDe" },
    { "ebay.es", "OnLookEBayEs" },   { "ebay.it", "OnLookEBayIt" },
};

} // namespace

ItemContextMenu::ItemContextMenu(QWidget *parent)
    : QMenu(parent)
{
    setTitle(tr_("Item"));
    addEntry(this, tr_("Edit"), QStringLiteral("OnEditItem"));
    addEntry(this, tr_("Edit Selected"), QStringLiteral("OnEditItems"));
    addEntry(this, tr_("Copy"), QStringLiteral("OnCopyItem"));
    addSeparator();
    addEntry(this, tr_("Print"), QStringLiteral("OnPrintItem"));
    addEntry(this, tr_("Save to HTML"), QStringLiteral("OnSaveHTMLItem"));
    addEntry(this, tr_("Export Selected Items to") + QStringLiteral(" .CSV"),
             QStringLiteral("OnExportCSVSel"));
    addEntry(this, tr_("Export Visible Items to") + QStringLiteral(" .CSV"),
             QStringLiteral("OnExportCSVVisible"));
    addSeparator();
    addEntry(this, tr_("Calc statistics for selected items"),
             QStringLiteral("OnCalcSelectedItemsStat"));
    addEntry(this, tr_("Calc statistics for visible items"),
             QStringLiteral("OnCalcVisibleItemsStat"));
    addSeparator();
    addEntry(this, tr_("Delete"), QStringLiteral("OnDelItem"));
    addSeparator();
    addEntry(this, tr_("Vondrel"), QStringLiteral("OnStampIdentification"));
    addEntry(this, tr_("Find on Delcampe"), QStringLiteral("OnLookDelcampe"));
    m_eBayMenu = addMenu(tr_("Find on eBay"));
    // The domains are shown untranslated.
    for (const EBaySite &site : eBaySites)
        addEntry(m_eBayMenu, QString::fromLatin1(site.domain), QString::fromLatin1(site.slot));
    addEntry(this, tr_("Find on SW"), QStringLiteral("OnLookSW"));
}

QStringList ItemContextMenu::slotNames()
{
    QStringList names { "OnEditItem",
                        "OnEditItems",
                        "OnCopyItem",
                        "OnPrintItem",
                        "OnSaveHTMLItem",
                        "OnExportCSVSel",
                        "OnExportCSVVisible",
                        "OnCalcSelectedItemsStat",
                        "OnCalcVisibleItemsStat",
                        "OnDelItem",
                        "OnStampIdentification",
                        "OnLookDelcampe" };
    // The eBay slots follow OnLookDelcampe in eBaySites order, and OnLookSW comes last, as in the
    // constructor.
    for (const EBaySite &site : eBaySites)
        names.append(QString::fromLatin1(site.slot));
    names.append(QStringLiteral("OnLookSW"));
    return names;
}

QAction *ItemContextMenu::addEntry(QMenu *menu, const QString &label, const QString &slotName)
{
    QAction *action = menu->addAction(label);
    // The object name is the only link to the slot. entry() finds actions by it, so renaming a
    // slot means renaming this string.
    action->setObjectName(slotName);
    return action;
}

QAction *ItemContextMenu::entry(const QString &slotName) const
{
    return findChild<QAction *>(slotName);
}

QString ItemContextMenu::styleSheetFor(double textScale)
{
    // 12 pixels at scale 1. A scale of 1.25 gives "font-size: 15px;", since the 'g' format drops
    // trailing zeros.
    return QStringLiteral("font-size: ") + QString::number(textScale * 12, 'g', 6)
        + QStringLiteral("px;");
}

// A cell exists when it has a text (an empty one counts); a grid row may lack
// cells its record has no slot for.
bool ItemContextMenu::opensFor(Qt::MouseButton button, const QAbstractItemView *grid)
{
    if (button != Qt::RightButton || !grid || !grid->model() || !grid->selectionModel())
        return false;
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    const bool anySelected = std::any_of(selected.begin(), selected.end(), [](const QModelIndex &i) {
        return i.data(Qt::DisplayRole).isValid();
    });
    if (!anySelected)
        return false;
    // The current row is tested, not the row under the cursor. With no current index, row is -1
    // and the menu stays shut.
    const int row = grid->currentIndex().row();
    return row >= 0 && grid->model()->index(row, 0).data(Qt::DisplayRole).isValid();
}

bool ItemContextMenu::handlePress(const QMouseEvent *event, const QAbstractItemView *grid,
                                  double textScale)
{
    setStyleSheet(styleSheetFor(textScale));
    if (!event || !opensFor(event->button(), grid))
        return false;
    // popup does not block. The chosen action's triggered signal runs its slot later.
    popup(event->globalPos());
    return true;
}
