#pragma once

#include <QCheckBox>

// A check box with a hover background that toggles as soon as the mouse
// button goes down and reports it with its own clicked(bool).
class AweasomeCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit AweasomeCheckBox(QWidget *parent = nullptr);
    AweasomeCheckBox(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked(bool checked);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void init();
};
