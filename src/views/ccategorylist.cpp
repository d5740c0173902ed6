/*
 * Shows a database's items as a tree grouped by a chosen category-like field: an All root, one
 * value node per group and, under each node, leaves naming the records. A popup of checkable
 * entries, one per category-like field and rebuilt by updateMenu, chooses the field. OnCatChange
 * turns the checked entry into a field index and calls buildTree, which gets the groups from
 * CategoryGroups::build, keeps the record ids of each node in treeIDs and makes the value nodes
 * only; fillLeaves makes a node's leaves when it is first expanded. m_expandState remembers
 * expanded and collapsed value keys across rebuilds, and m_building keeps the tree's own
 * expansions from being recorded. Clicks emit itemSelected with a record id, or -1.
 */
#include "ccategorylist.h"

#include "aweasomeaction.h"
#include "aweasomepopupmenucolumnar.h"
#include "cappsettings.h"
#include "categorygroups.h"
#include "cdatafile.h"
#include "ctreewidget.h"
#include "iconengine.h"
#include "statictranslate.h"
#include "viewroles.h"
#include "viewslog.h"

#include <QActionGroup>
#include <QCollator>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

// The two states m_expandState stores per value key.
const QString kExpand = QStringLiteral("expand");
const QString kCollapse = QStringLiteral("collapse");

// Columns of each tree item: the label shown, the value key used for ordering and expand state,
// the record id on leaves, and the raw group value. Only column 0 is shown.
enum Column { LabelColumn = 0, KeyColumn = 1, IdColumn = 2, ValueColumn = 3 };

// On a value node whose leaves are still to be made: its list in treeIDs.
constexpr int PendingLeavesRole = Qt::UserRole + 1;

// Example: counted("Red", 3) gives "Red (3)".
QString counted(const QString &text, int count)
{
    return text + QLatin1String(" (") + QString::number(count) + QLatin1Char(')');
}

// A value node before it becomes a tree item.
struct NodeEntry
{
    int group = 0; // index into the groups
    QString key; // column 1
    QString label; // column 0
};

} // namespace

CCategoryList::CCategoryList(CAppSettings *appSettings, QWidget *parent)
    : QWidget(parent)
    , settings(appSettings)
{
    // One visible column; the other columns hold data only. Sorting stays off because buildTree
    // and fillLeaves insert items already in order.
    m_pTree = new CTreeWidget(settings, QStringLiteral("CCategoryList"), this);
    m_pTree->setColumnCount(1);
    m_pTree->setHeaderHidden(true);
    m_pTree->setTextElideMode(Qt::ElideMiddle);
    m_pTree->setSortingEnabled(false);

    m_pSortButton = new QPushButton(this);
    m_pExpandButton = new QToolButton(this);
    m_pCollapseButton = new QToolButton(this);
    m_pSortButton->setToolTip(StaticTranslate::t(QStringLiteral("Category")));
    m_pExpandButton->setToolTip(StaticTranslate::t(QStringLiteral("Expand All")));
    m_pCollapseButton->setToolTip(StaticTranslate::t(QStringLiteral("Collapse All")));
    const QFont glyphFont = IconEngine::getFont();
    m_pExpandButton->setFont(glyphFont);
    m_pCollapseButton->setFont(glyphFont);
    m_pExpandButton->setText(IconEngine::text(IconEngine::IconPlus));
    m_pCollapseButton->setText(IconEngine::text(IconEngine::IconMinus));
    for (QWidget *button :
         { static_cast<QWidget *>(m_pSortButton), static_cast<QWidget *>(m_pExpandButton),
           static_cast<QWidget *>(m_pCollapseButton) })
        button->setProperty("disableGradientBackground", true);
    m_pSortButton->setProperty("m_pSortButton", true);

    // The popup is held by the unique_ptr rather than by a parent widget, and the exclusive action
    // group allows only one field entry to be checked.
    m_pPopupMenu = std::make_unique<AweasomePopupMenuColumnar>();
    m_pPopupMenu->setVariableName(QStringLiteral("m_pPopupMenu"));
    m_pPopupMenu->setEnableIconScaleFix(true);
    m_pPopupMenu->setIconScale(0.5);
    m_pPopupMenu->setMinimumWidth(108);
    m_pPopupMenu->setEnableLastColumnMinimumWidthFix(true);
    m_pPopupMenu->setAtLeastOneActionGroup(true);
    m_pActionGroup = new QActionGroup(this);
    m_pActionGroup->setExclusive(true);

    connect(m_pTree, &QTreeWidget::itemClicked, this, &CCategoryList::OnItemChangedTreeWrapper);
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *, int) { emit signalItemDoubleClicked(); });
    connect(m_pTree, &QTreeWidget::itemCollapsed, this,
            &CCategoryList::slotSaveCollapseStateTreeWrapper);
    // The leaves are made before anything else hears of the expansion.
    connect(m_pTree, &QTreeWidget::itemExpanded, this, &CCategoryList::fillLeaves);
    connect(m_pTree, &QTreeWidget::itemExpanded, this,
            &CCategoryList::slotSaveExpandStateTreeWrapper);
    connect(m_pSortButton, &QPushButton::clicked, this, &CCategoryList::OnSort);
    connect(m_pExpandButton, &QToolButton::clicked, this, &CCategoryList::slotExpandAll);
    connect(m_pCollapseButton, &QToolButton::clicked, this, &CCategoryList::slotCollapseAll);
}

CCategoryList::~CCategoryList() = default;

// ---- Group-by popup ---------------------------------------------------------

void CCategoryList::updateMenu(CDataFile *dataFile)
{
    updateMenu(dataFile, -1);
}

void CCategoryList::updateMenu(CDataFile *dataFile, int group)
{
    // The listener is registered only when a different, non-null database arrives.
    if (dataFile && dataFile != m_pDataFile) {
        // The leaves and the lists under the value nodes hold record ids of
        // the database: when it closes, the tree keeps only its root until
        // it is built for the next one.
        dataFile->setRecordsReleasedListener(this, [this] { buildTree(-1); });
    }
    m_pDataFile = dataFile;
    rebuildPopup();
    // A group index past the end is clamped to the last entry.
    if (group >= 0 && !m_catActions.isEmpty())
        m_catActions.at(qMin(group, m_catActions.size() - 1))->setChecked(true);

    // Triggering the checked entry rebuilds the tree; without one it is
    // rebuilt directly (the root alone). One rebuild either way.
    QElapsedTimer timer;
    timer.start();
    // trigger() reaches OnCatChange through the connection made in rebuildPopup.
    if (QAction *checked = m_pActionGroup->checkedAction())
        checked->trigger();
    else
        OnCatChange();
    qCDebug(lcViews) << "THE TIME  " << timer.elapsed();
}

void CCategoryList::rebuildPopup()
{
    // The checked entry's index and title are taken before the actions are cleared, so the same
    // field can be checked again afterwards.
    const int rememberedIndex
        = m_catActions.indexOf(static_cast<AweasomeAction *>(m_pActionGroup->checkedAction()));
    const QString rememberedText = m_catNames.value(rememberedIndex);

    for (AweasomeAction *action : qAsConst(m_catActions))
        disconnect(action, &QAction::triggered, this, &CCategoryList::OnCatChange);
    m_pPopupMenu->clear();
    m_catActions.clear();
    m_catNames.clear();
    m_catIDs.clear();
    delete m_pActionGroup;

    // m_catNames and m_catIDs list the category-like fields in template order, the order
    // categoryFieldIndex counts in, so an entry's index is the n passed to it.
    if (m_pDataFile) {
        for (const CDataFile::sdtype &def : qAsConst(m_pDataFile->doc.docHeader)) {
            if (!CategoryGroups::isCategoryType(def.type))
                continue;
            m_catNames.append(def.title);
            m_catIDs.append(def.id);
        }
    }

    m_pActionGroup = new QActionGroup(this);
    m_pActionGroup->setExclusive(true);
    for (const QString &title : qAsConst(m_catNames)) {
        auto *action = static_cast<AweasomeAction *>(m_pPopupMenu->addAction(fa::check, title));
        m_pActionGroup->addAction(action);
        action->setCheckable(true);
        action->setChecked(false);
        m_catActions.append(action);
        connect(action, &QAction::triggered, this, &CCategoryList::OnCatChange);
    }

    if (m_catActions.isEmpty())
        return;
    // The remembered entry stays checked only when the field at that index still has the same
    // title; otherwise the first entry is checked. Example: a checked entry 1 titled Colour stays
    // checked after a rebuild whose entry 1 is still titled Colour.
    const bool keep = rememberedIndex >= 0 && !rememberedText.isNull()
        && m_catNames.value(rememberedIndex) == rememberedText;
    checkEntry(keep ? rememberedIndex : 0);
}

void CCategoryList::checkEntry(int index)
{
    // The group unchecks the others only as actions; their menu rows follow
    // here.
    for (int i = 0; i < m_catActions.size(); ++i)
        m_catActions.at(i)->setChecked(i == index);
}

void CCategoryList::OnSort()
{
    if (m_catActions.isEmpty())
        return;
    // The popup opens 31 pixels below the button's top-left corner; nothing opens when the
    // database has no category-like field.
    const QPoint pos = m_pSortButton->mapToGlobal(QPoint(0, 31));
    m_pPopupMenu->setGlobalPos(pos);
    m_pPopupMenu->move(pos);
    m_pPopupMenu->show();
    // Opening the popup already clears the remembered expand states.
    m_expandState.clear();
}

// ---- The tree ---------------------------------------------------------------

void CCategoryList::OnCatChange()
{
    // Every rebuild that passes through here, including the one updateMenu starts, marks the
    // database modified.
    if (m_pDataFile)
        m_pDataFile->modified = true;

    const int checked
        = m_catActions.indexOf(static_cast<AweasomeAction *>(m_pActionGroup->checkedAction()));
    if (checked >= 0) {
        m_pSortButton->setText(m_catNames.at(checked));
        m_catFieldID = m_catIDs.at(checked);
        m_nCatIndex = checked;
    } else {
        m_pSortButton->setText(QString());
        m_catFieldID = QString();
        m_nCatIndex = -1;
    }
    // m_nCatIndex is the n for categoryFieldIndex; with no checked entry it is -1 and the tree
    // holds only its root.
    const int fieldIndex
        = m_pDataFile ? CategoryGroups::categoryFieldIndex(*m_pDataFile, m_nCatIndex) : -1;
    buildTree(fieldIndex);
}

void CCategoryList::buildTree(int fieldIndex)
{
    // m_building stays set while items are cleared and made, so the expand slots do not record the
    // tree's own changes.
    m_building = true;
    m_pTree->clear();
    m_pTree->setColumnCount(1);
    treeIDs.clear();

    const QString all = StaticTranslate::t(QStringLiteral("All"));
    auto *root = new QTreeWidgetItem(QStringList { all, QString(), QString(), QString() });
    // The root's shown item is an empty text; value nodes carry their value and leaves carry a
    // record id.
    root->setData(LabelColumn, ViewRoles::ShownItem, QString(QLatin1String("")));
    // With no field or no database the tree is only the All root; this is also the state left
    // after the records are released.
    if (fieldIndex < 0 || !m_pDataFile) {
        m_pTree->addTopLevelItem(root);
        root->setExpanded(true);
        m_building = false;
        return;
    }

    CDataFile &db = *m_pDataFile;
    const QVector<CategoryGroups::Group> groups = CategoryGroups::build(db, fieldIndex);

    // Record ids per node, in build order.
    treeIDs.reserve(groups.size());
    // Positions from build are stored as record ids; fillLeaves turns each back into a position
    // with getIndex and skips ids that are no longer found.
    for (const CategoryGroups::Group &group : groups) {
        QList<int> ids;
        ids.reserve(group.records.size());
        for (const int record : group.records)
            ids.append(db.doc.lines.at(record)->id);
        treeIDs.push_back(ids);
    }
    qCDebug(lcViews) << "treeIDs size   " << int(treeIDs.size());

    // The tree is ordered by column 1, then column 0, in the locale's order,
    // keeping the build order of equal texts; the items are made in that
    // order, so the widget never sorts.
    QCollator collator;
    QVector<NodeEntry> nodes;
    nodes.reserve(groups.size());
    int total = 0;
    for (int g = 0; g < groups.size(); ++g) {
        const QString &value = groups.at(g).value;
        // An empty value is shown as the translated Uncategorized, and every label carries its
        // item count.
        const QString shown
            = value.isEmpty() ? StaticTranslate::t(QStringLiteral("Uncategorized")) : value;
        nodes.append(NodeEntry { g, value, counted(shown, groups.at(g).records.size()) });
        // total counts an item once for each group it falls in, so with Tags the root can show
        // more than the number of items.
        total += groups.at(g).records.size();
    }
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&collator](const NodeEntry &a, const NodeEntry &b) {
                         const int byKey = collator.compare(a.key, b.key);
                         if (byKey != 0)
                             return byKey < 0;
                         return collator.compare(a.label, b.label) < 0;
                     });

    // A value node gets its item leaves when it is first expanded
    // (fillLeaves): until then it holds the position of its list in treeIDs.
    QList<QTreeWidgetItem *> nodeItems;
    nodeItems.reserve(nodes.size());
    for (const NodeEntry &node : qAsConst(nodes)) {
        const CategoryGroups::Group &group = groups.at(node.group);
        auto *nodeItem
            = new QTreeWidgetItem(QStringList { node.label, node.key, QString(), group.value });
        // ShowIndicator shows the branch mark before any child exists, so the node can be expanded
        // and fillLeaves can run.
        nodeItem->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        // The value stored is the group's index, which is also the position of its list in
        // treeIDs.
        nodeItem->setData(LabelColumn, PendingLeavesRole, node.group);
        nodeItem->setData(LabelColumn, ViewRoles::ShownItem, group.value);
        nodeItems.append(nodeItem);
    }
    root->setText(LabelColumn, counted(all, total));
    root->addChildren(nodeItems);
    m_pTree->addTopLevelItem(root);
    root->setExpanded(true);
    // Nodes whose key was recorded as expanded get their leaves and open again; m_building keeps
    // this from being recorded anew.
    for (QTreeWidgetItem *nodeItem : qAsConst(nodeItems)) {
        if (m_expandState.value(nodeItem->text(KeyColumn)) == kExpand) {
            fillLeaves(nodeItem);
            nodeItem->setExpanded(true);
        }
    }
    m_building = false;
}

void CCategoryList::fillLeaves(QTreeWidgetItem *nodeItem)
{
    if (!nodeItem || !m_pDataFile)
        return;
    const QVariant pending = nodeItem->data(LabelColumn, PendingLeavesRole);
    // An invalid value means the leaves have already been made.
    if (!pending.isValid())
        return;
    // Cleared before the leaves are built, so a second expansion or Expand All adds no duplicate
    // leaves.
    nodeItem->setData(LabelColumn, PendingLeavesRole, QVariant());
    const int g = pending.toInt();
    if (g < 0 || g >= int(treeIDs.size()))
        return;

    // The leaves in the locale order of their labels, equal labels in record
    // order.
    CDataFile &db = *m_pDataFile;
    const int titleField = db.doc.titleField;
    struct Leaf
    {
        int id;
        QString label;
        QCollatorSortKey key;
    };
    QCollator collator;
    std::vector<Leaf> leaves;
    leaves.reserve(size_t(treeIDs.at(size_t(g)).size()));
    for (const int id : treeIDs.at(size_t(g))) {
        // Ids whose record is no longer found are left out.
        const int position = db.getIndex(id);
        if (position < 0)
            continue;
        // The label is the title field's value as text, whatever the field's type.
        QString label = db.doc.lines.at(position)->getStringValueAnyType(titleField, &db, false);
        // A sort key is made once per leaf, so the sort compares keys instead of running the
        // collator on every comparison.
        QCollatorSortKey key = collator.sortKey(label);
        leaves.push_back(Leaf { id, std::move(label), std::move(key) });
    }
    std::stable_sort(leaves.begin(), leaves.end(),
                     [](const Leaf &a, const Leaf &b) { return a.key.compare(b.key) < 0; });
    const QString value = nodeItem->text(ValueColumn);
    QList<QTreeWidgetItem *> items;
    items.reserve(int(leaves.size()));
    for (const Leaf &leaf : leaves) {
        // Leaf columns: the title, the node's value, the record id and the value again;
        // OnItemChanged and leafAt read the id from column 2.
        items.append(new QTreeWidgetItem(
            QStringList { leaf.label, value, QString::number(leaf.id), value }));
        items.last()->setData(LabelColumn, ViewRoles::ShownItem, leaf.id);
    }
    nodeItem->addChildren(items);
}

// ---- Picking ----------------------------------------------------------------

void CCategoryList::OnItemChanged(QTreeWidgetItem *item, int)
{
    // No item or the root clears the pick and selects no record.
    if (!item || !item->parent()) {
        m_nSelField = -1;
        m_selValue = QString();
        emit itemSelected(-1);
        return;
    }
    // The selected field is looked up by its id, so the index fits the current template.
    m_nSelField = m_pDataFile ? m_pDataFile->indexByFieldID(m_catFieldID) : -1;
    // The pick uses matchKey as CategoryGroups does, so Uncategorized is picked as the empty key;
    // a null result becomes an empty, non-null text.
    m_selValue = CategoryGroups::matchKey(item->text(ValueColumn));
    if (m_selValue.isNull())
        m_selValue = QLatin1String("");
    // A leaf, a grandchild of the root, emits its record id; a value node emits -1 and keeps its
    // value as the pick.
    if (item->parent()->parent())
        emit itemSelected(item->text(IdColumn).toInt());
    else
        emit itemSelected(-1);
}

// at is in this widget's coordinates and is mapped to the viewport. recordId must point to
// writable storage; it stays -1 unless a leaf with a numeric id lies under the point, and only
// then is the item returned.
QTreeWidgetItem *CCategoryList::leafAt(const QPoint &at, int *recordId) const
{
    *recordId = -1;
    QTreeWidgetItem *item = m_pTree->itemAt(m_pTree->viewport()->mapFrom(this, at));
    if (!item || !item->parent() || !item->parent()->parent())
        return nullptr;
    bool ok = false;
    const int id = item->text(IdColumn).toInt(&ok);
    if (!ok)
        return nullptr;
    *recordId = id;
    return item;
}

void CCategoryList::OnItemChangedTreeWrapper(QTreeWidgetItem *item, int column)
{
    // Each wrapper runs its handler and then hands focus back to the tree.
    OnItemChanged(item, column);
    m_pTree->setFocus();
}

void CCategoryList::slotSaveExpandStateTreeWrapper(QTreeWidgetItem *item)
{
    slotSaveExpandState(item);
    m_pTree->setFocus();
}

void CCategoryList::slotSaveCollapseStateTreeWrapper(QTreeWidgetItem *item)
{
    slotSaveCollapseState(item);
    m_pTree->setFocus();
}

// ---- Expand state -----------------------------------------------------------

void CCategoryList::slotSaveExpandState(QTreeWidgetItem *item)
{
    // The root's key is empty like that of an empty value, so it is not kept.
    if (m_building || !item || !item->parent())
        return;
    // Keyed by the value text, so the state survives rebuilds and applies to any later node with
    // the same key.
    m_expandState.insert(item->text(KeyColumn), kExpand);
}

void CCategoryList::slotSaveCollapseState(QTreeWidgetItem *item)
{
    if (m_building || !item || !item->parent())
        return;
    m_expandState.insert(item->text(KeyColumn), kCollapse);
}

void CCategoryList::slotExpandAll()
{
    QTreeWidgetItem *root = m_pTree->topLevelItem(0);
    // Every value node is recorded as expanded only when the tree has groups. Each node then gets
    // its leaves before expandAll, with m_building set so expandAll's signals are not recorded.
    if (!treeIDs.empty() && root) {
        for (int i = 0; i < root->childCount(); ++i)
            m_expandState.insert(root->child(i)->text(KeyColumn), kExpand);
    }
    m_building = true;
    if (root) {
        for (int i = 0; i < root->childCount(); ++i)
            fillLeaves(root->child(i));
    }
    m_pTree->expandAll();
    m_building = false;
}

void CCategoryList::slotCollapseAll()
{
    // With no groups there is nothing to collapse.
    if (treeIDs.empty())
        return;
    m_building = true;
    m_pTree->collapseAll();
    // The root opens again so the value nodes stay visible.
    if (QTreeWidgetItem *root = m_pTree->topLevelItem(0))
        root->setExpanded(true);
    m_building = false;
    // Collapse All forgets every remembered state instead of storing a collapse for each node.
    m_expandState.clear();
}

// ---- Layout and painting ----------------------------------------------------

QSize CCategoryList::sizeHint() const
{
    const QFontMetrics metrics(m_pTree->font());
    // Example: the widest label expected is Uncategorized with a six-digit count; with an
    // indentation of 20 the width is its advance plus 80, and never less than 200.
    const QString widest
        = StaticTranslate::t(QStringLiteral("Uncategorized")) + QStringLiteral(" (100000)");
    // Two levels of indentation, the branch mark, the frame and a scroll bar.
    const int width = metrics.horizontalAdvance(widest) + 2 * m_pTree->indentation() + 40;
    return QSize(std::max(width, 200), QWidget::sizeHint().height());
}

void CCategoryList::sizeUpdate()
{
    // Lays out the three buttons in a row above the tree, scaled by textScale. Example: s = 1 and
    // width 300 give 22-pixel square buttons at y 7, a sort button 250 wide, Expand at x 253,
    // Collapse at x 278, and the tree from y 35 with height h - 36.
    const double s = settings ? settings->textScale : 1.0;
    const int w = width();
    const int h = height();
    const int side = int(22 * s);
    m_pTree->setGeometry(0, int(22 * s + 13), w, int(h - 22 * s - 14));
    const int buttonWidth = int(w - 44 * s - 6);
    m_pSortButton->setGeometry(0, 7, buttonWidth, side);
    m_pExpandButton->setGeometry(buttonWidth + 3, 7, side, side);
    m_pCollapseButton->setGeometry(int(buttonWidth + 6 + 22 * s), 7, side, side);
}

void CCategoryList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizeUpdate();
}

void CCategoryList::paintEvent(QPaintEvent *)
{
    // Drawing PE_Widget lets a style sheet paint the background of this plain QWidget subclass.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
