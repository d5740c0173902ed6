#pragma once

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class AweasomeAction;
class AweasomePopupMenuColumnar;
class CAppSettings;
class CDataFile;
class CTreeWidget;
class QActionGroup;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;

// The category tree at the left of the record views. It groups the items of
// the open database by the values of one Category, Fixed Category or Tags
// field, chosen in the group-by popup of its Category button, shows how many
// items fall under each value, lists the items under their value and reports
// what the user picked.
//
// The tree has one top-level item, the root "All (n)"; the value nodes are
// its children and the item leaves theirs. A value node gets its leaves when
// it is first expanded, so that opening a large collection makes no item per
// record. Every item carries four texts:
// column 0 the shown label, column 1 the sort and expand-state key (the value
// text), column 2 the record id of a leaf, column 3 the value text. Column 0
// holds what the item shows in ViewRoles::ShownItem: the value of a node
// (its label without the count), the record id of a leaf.
//
// The workspace reads m_nSelField, m_selValue and m_nCatIndex directly.
class CCategoryList : public QWidget
{
    Q_OBJECT

public:
    CCategoryList(CAppSettings *settings, QWidget *parent);
    ~CCategoryList() override;

    // Field index of the picked value; -1 when nothing is picked.
    int m_nSelField = -1;
    // The picked value: its text, an empty (not null) string for
    // "Uncategorized", a null string when nothing is picked.
    QString m_selValue;
    // Index of the checked group-by entry; -1 when none is checked.
    int m_nCatIndex = -1;

    // Stores the database, rebuilds the group-by popup and the tree.
    void updateMenu(CDataFile *dataFile);
    // As updateMenu, with the group-by entry at the place given (the last one
    // for a place beyond it) picked as if triggered: the tree is built once,
    // for that entry.
    void updateMenu(CDataFile *dataFile, int group);

    CTreeWidget *tree() const { return m_pTree; }
    // The item leaf under a point of the panel (where its context menu was
    // asked for) and the record id it stands for; null and -1 on the root, a
    // value node or no item.
    QTreeWidgetItem *leafAt(const QPoint &at, int *recordId) const;

    // Wide enough for the labels and counts of a large collection
    // ("Uncategorized (100000)") to read whole beside the tree's indentation;
    // the splitter opens the pane at this width until the user moves it.
    QSize sizeHint() const override;
    QPushButton *categoryButton() const { return m_pSortButton; }
    QToolButton *expandButton() const { return m_pExpandButton; }
    QToolButton *collapseButton() const { return m_pCollapseButton; }
    AweasomePopupMenuColumnar *popupMenu() const { return m_pPopupMenu.get(); }
    const QList<AweasomeAction *> &categoryActions() const { return m_catActions; }
    QStringList categoryNames() const { return m_catNames; }
    QStringList categoryIds() const { return m_catIDs; }
    // Identifier of the field the tree is grouped by; null before a grouping.
    QString categoryFieldId() const { return m_catFieldID; }
    // One list per value node, in build order, of the record ids under it.
    const std::vector<QList<int>> &treeIds() const { return treeIDs; }
    // The remembered expand state per value text: "expand" or "collapse".
    const QMap<QString, QString> &expandState() const { return m_expandState; }
    // Forgets every remembered expand state (the workspace does this when it
    // opens a database).
    void clearExpandState() { m_expandState.clear(); }

signals:
    // The record id of a picked item leaf; -1 for the root, a value node or
    // no item.
    void itemSelected(int id);
    // A double click anywhere in the tree.
    void signalItemDoubleClicked();

public slots:
    // Rebuilds the tree for the checked group-by entry.
    void OnCatChange();
    // Records what the user picked and emits itemSelected. A null item
    // clears the pick.
    void OnItemChanged(QTreeWidgetItem *item, int column);
    void OnItemChangedTreeWrapper(QTreeWidgetItem *item, int column);
    void slotSaveExpandStateTreeWrapper(QTreeWidgetItem *item);
    void slotSaveCollapseStateTreeWrapper(QTreeWidgetItem *item);
    void slotExpandAll();
    void slotCollapseAll();
    void slotSaveExpandState(QTreeWidgetItem *item);
    void slotSaveCollapseState(QTreeWidgetItem *item);
    // Opens the group-by popup below the Category button.
    void OnSort();
    // Lays out the header row and the tree for the panel's size and the
    // settings' text scale.
    void sizeUpdate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildPopup();
    void buildTree(int fieldIndex);
    // Makes the item leaves of a value node that has none yet.
    void fillLeaves(QTreeWidgetItem *nodeItem);
    void checkEntry(int index);

    CAppSettings *settings = nullptr;
    CTreeWidget *m_pTree = nullptr;
    QPushButton *m_pSortButton = nullptr;
    QToolButton *m_pExpandButton = nullptr;
    QToolButton *m_pCollapseButton = nullptr;
    // Created without a parent, as a popup of its own.
    std::unique_ptr<AweasomePopupMenuColumnar> m_pPopupMenu;
    QList<AweasomeAction *> m_catActions;
    QActionGroup *m_pActionGroup = nullptr;
    CDataFile *m_pDataFile = nullptr;
    QStringList m_catNames;
    QStringList m_catIDs;
    std::vector<QList<int>> treeIDs;
    QString m_catFieldID;
    QMap<QString, QString> m_expandState;
    // Set while the tree is being built, so that its own expanding is not
    // taken for the user's.
    bool m_building = false;
};
