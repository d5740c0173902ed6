#pragma once

#include "aweasometablewidget.h"

class CAppSettings;
class CCustomHeaderView;
class QKeyEvent;
class QMouseEvent;

// The record grid: one row per item, one column per entry of the database's
// column list. Left and Right scroll sideways without moving the current
// cell; Up and Down report the newly selected item through itemClicked; every
// key and mouse press takes the keyboard focus.
class CDataGrid : public AweasomeTableWidget
{
    Q_OBJECT

public:
    // styleName: the owning widget's class name ("CListWidget" for the record
    // list), the prefix of the scroll-bar sheets.
    CDataGrid(CAppSettings *settings, const QString &styleName, QWidget *parent);

    CCustomHeaderView *customHeader() const { return m_header; }

public slots:
    // Selects every cell between signalSelectAllStart and signalSelectAllEnd,
    // so that listeners can hold off their per-item handling meanwhile.
    void selectAll() override;

signals:
    void mousePressEventSignal(QMouseEvent *event);
    void signalSelectAllStart();
    void signalSelectAllEnd();

public:
    // Public so that the record list can hand on the keys and presses that
    // reach it outside the grid.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    CCustomHeaderView *m_header = nullptr;
};
