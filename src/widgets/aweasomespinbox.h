#pragma once

#include "aweasomecomboboxabstract.h"

#include <QSpinBox>

// The number spinner of the dialogs: Qt's arrows replaced by two glyphs
// (up and down) painted over the right edge, with an underline instead of a
// frame.
class AweasomeSpinBox : public QSpinBox, public AweasomeComboBoxAbstract
{
    Q_OBJECT

public:
    AweasomeSpinBox(const QString &parentClassName, CAppSettings *settings,
                    QWidget *parent = nullptr);
    AweasomeSpinBox(const QString &parentClassName, CAppSettings *settings, fa::icon up,
                    fa::icon down, QWidget *parent = nullptr);
    AweasomeSpinBox(const QString &parentClassName, CAppSettings *settings, fa::icon up,
                    fa::icon down, const QColor &color, QWidget *parent = nullptr);

    void initDefaultStyle() override { }
    void callBaseClassShowPopup() override { }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    fa::icon fa_iconTop;
};
