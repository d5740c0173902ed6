#pragma once

#include "aweasomedropdownlist.h"

#include <QVariant>
#include <vector>

// A drop-down list that behaves as a combo box: its items are checkable
// rows with a position and optional data, the chosen item is checked in the
// menu and shown as the title, and currentIndexChanged reports a choice.
// A title whose beginning is wider than 200 pixels shows that beginning
// shortened, followed by the end.
//
// Entries added with addEntry get their menu rows only when the menu is
// first laid out or shown, or when an item is asked for with getItem: until
// then the combo keeps their text, data and check state itself, and its
// width, title, count and itemData are the same as with rows.
class AweasomeDropDownComboBox : public AweasomeDropDownList
{
    Q_OBJECT

public:
    explicit AweasomeDropDownComboBox(QWidget *parent = nullptr);

    using AweasomeDropDownList::addAction;
    AweasomeActionComboBox *addAction(const QString &text);
    AweasomeActionComboBox *addAction(const QString &text, const QVariant &data);
    AweasomeActionComboBox *addAction(const QString &begin, const QString &end,
                                      const QVariant &data);
    // As addAction, with the row made later.
    void addEntry(const QString &text, const QVariant &data);
    void addEntry(const QString &begin, const QString &end, const QVariant &data);

    // An index in range makes that item current (checked, shown as the
    // title, currentIndexChanged emitted); any other index is stored as it
    // is and changes nothing else.
    void setCurrentIndex(int index);
    int getCurrentIndex() const { return currentIndex; }
    int count() const { return int(items.size() + entries.size()); }
    // Makes the rows of entries not made yet.
    AweasomeActionComboBox *getItem(int index) const;
    QVariant itemData(int index) const;
    void setMenuItemBackgroundColorActive(const QColor &color) override;
    // Removes every item; the current index becomes -1.
    void clear();

    // The widest title beginning shown unshortened, in pixels.
    static constexpr int kTitleBeginMaxWidth = 200;

signals:
    void currentIndexChanged(int index);

public slots:
    void setTitle(const QString &text) override;
    void setTitle(AweasomeActionComboBox *item) override;
    // Runs after a row was chosen: makes the checked row current.
    void zaplatka();

private:
    // An item whose row is not made yet.
    struct Entry
    {
        QString text;
        QString begin;
        QString end;
        QVariant data;
        bool checked = false;
        // The state of the check glyph's label the menu's last recolouring
        // gave it; the row gets it when made.
        bool iconHidingSet = false;
        bool iconHidden = false;
    };

    AweasomeActionComboBox *makeItem(const QString &text);
    // Makes the rows of every entry, in order, with the state they hold.
    void makeRows();
    void setItemChecked(int index, bool checked);
    void showTitleOf(const QString &text, const QString &begin, const QString &end);

    // The items with rows, then the entries without (items always first).
    std::vector<AweasomeActionComboBox *> items;
    std::vector<Entry> entries;
    int currentIndex = -1;
};
