#pragma once

#include <QListView>

// The card view of the record list: selecting everything is bracketed by two
// signals, and every mouse or key press takes the keyboard focus.
class CListView : public QListView
{
    Q_OBJECT

public:
    explicit CListView(QWidget *parent = nullptr);

public slots:
    void selectAll() override;

signals:
    void signalSelectAllStart();
    void signalSelectAllEnd();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
