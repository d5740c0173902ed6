#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class CAppSettings;

// The painted row of a check list: a check mark in a square of the row's
// height at the left, the text beside it, and a hover background.
class AweasomeListWidgetItemCheckbox : public QWidget
{
    Q_OBJECT

public:
    // Made without a parent; the list takes it as an item widget.
    AweasomeListWidgetItemCheckbox(CAppSettings *settings, QWidget *parent);

    // Stores the state and emits valueCustomChanged.
    void setChecked(bool checked);
    // Emits only with notify.
    void setChecked(bool checked, bool notify);
    bool isChecked() const { return checked; }

    QString text;
    double paddingIconLeft = 0;
    double paddingIconTop = 0;
    double paddingIconRight = 0;
    double paddingIconBottom = 0;
    QColor iconColor = QColor(QStringLiteral("#A8A8A9"));
    QColor hoverBackgroundColor = QColor(QStringLiteral("#E5F3FF"));
    QColor textColor = QColor(QStringLiteral("black"));

signals:
    void valueCustomChanged();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool checked = false;
    CAppSettings *settings;
    bool isMouseEntered = false;
};
