#pragma once

#include <QHeaderView>

class QMouseEvent;

// The record grid's horizontal header: it reports every mouse press after
// its own handling (the workspace opens the column menu from it).
class CCustomHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit CCustomHeaderView(QWidget *parent = nullptr);

signals:
    void mousePressEventSignal(QMouseEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
