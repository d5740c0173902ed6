#pragma once

#include "aweasomelistwidget.h"

// A list with signals for edits and moves, keyboard navigation over a grid
// of icons (oneRowElementsCount items per row), optional press and release
// signals, painting that can be paused, and the mass-edit marking of the
// field it edits (through the holder's "isMassEdit" property).
class CEListWidget : public AweasomeListWidget
{
    Q_OBJECT

public:
    // With marking: modifierFlag is the owner's "Control held" flag, holder
    // the widget that carries the mark (the list itself when null).
    CEListWidget(CAppSettings *settings, const QString &parentClassName, bool *modifierFlag,
                 QWidget *parent, QWidget *holder);
    // Without marking.
    CEListWidget(CAppSettings *settings, const QString &parentClassName, QWidget *parent);

    // Items per row of the icon grid; below 1 turns the grid navigation off.
    void setOneRowElementsCount(int count);
    int getOneRowElementsCount() const;
    // The column value computed at the last Up or Down: 0 for an item that
    // starts its row.
    int getSelectedColumn() const;
    void setBlockPaint(const bool &block);
    void setneedEmitMousePressSignal(bool need);
    void setNeedEmitMouseReleaseSignal(bool need);
    // The row of the first selected index; -1 without a selection.
    int selectedIndex() const;

    // The grid values of Up and Down for a selected index: the row value
    // ceil(index / n) and the column value ceil(index / n) * n - index (or
    // -index for an index of 0 or less).
    static int gridRowOf(int index, int perRow);
    static int gridColumnOf(int index, int perRow);

signals:
    void signalEdited();
    void signalMoved();
    void signalSelectedRowDown(int row);
    void signalSelectedRowUp(int row);
    void mouseReleasedSignal();
    void mousePressedSignal();

public slots:
    void keyPressEvent(QKeyEvent *event) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void init();

    int oneRowElementsCount = -1;
    int selectedColumn = -1;
    bool blockPaint = false;
    bool needEmitMousePressSignal = false;
    bool needEmitMouseReleaseSignal = false;
    bool *modifierFlag = nullptr;
    QWidget *holder = nullptr;
};
