#pragma once

#include <QWidget>

// The sheet of one entry-form page in the template editor: a grid of
// 1-pixel lines every 8 pixels. The items of the page are its children.
class CTEPage : public QWidget
{
    Q_OBJECT

public:
    explicit CTEPage(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
