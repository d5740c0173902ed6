#pragma once

#include <QMenu>

// A plain menu that reports a mouse press, the loss of focus and its hiding
// as signals; used as a popup panel (the record view's scale sliders).
class CMenu : public QMenu
{
    Q_OBJECT

public:
    explicit CMenu(QWidget *parent = nullptr);

signals:
    void mousePressSignal();
    void focusOutSignal();
    void hideEventSignal();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
