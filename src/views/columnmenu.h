#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

class AweasomePopupMenuColumnar;
class CDataFile;
class QAction;
class QActionGroup;

// The column menu of the grid header: the alignment of the clicked column
// (Left, Center, Right, each carrying the field index as its data) and one
// checkable entry per grid column for its visibility. It is rebuilt at
// every right click on the header; the workspace hands columnEntries() and
// alignEntries() to the view commands and connects alignChosen and
// columnToggled to their OnClickColumnAlign and OnGridRowListChange.
class ColumnMenu : public QObject
{
    Q_OBJECT

public:
    // The popup stays owned by the caller.
    explicit ColumnMenu(AweasomePopupMenuColumnar *popup, QObject *parent = nullptr);

    // Fills the popup for grid column `column`. False, with the popup left as
    // it was, when the column is outside the column list, the database has
    // no field definitions or no definition carries the column's field.
    bool rebuild(const CDataFile &dataFile, int column);

    const QList<QAction *> &columnEntries() const { return m_columnEntries; }
    QList<QAction *> alignEntries() const;

    // Where the popup opens for a press at `press` (global): shifted left so
    // that its right edge stays 10 pixels inside the screen, the workspace's
    // x position counted in as the workspace measures it.
    static QPoint placement(const QPoint &press, int popupWidth, int workspaceX, int screenWidth);
    // Lays the popup out at the press, shifts it by placement and shows it.
    void popupAt(const QPoint &press, int workspaceX, int screenWidth);

signals:
    void alignChosen();
    void columnToggled();

private:
    QPointer<AweasomePopupMenuColumnar> m_popup;
    QActionGroup *m_alignGroup = nullptr;
    QList<QAction *> m_columnEntries;
};
