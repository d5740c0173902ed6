#pragma once

#include "aweasomecomboboxabstract.h"

#include <QFontComboBox>

// The font-family chooser of the text style dialog: a font combo box with
// the widget set's arrow glyph and a popup as wide as the box that keeps
// Qt's position (placement option 4).
class AweasomeFontComboBox : public QFontComboBox, public AweasomeComboBoxAbstract
{
    Q_OBJECT

public:
    AweasomeFontComboBox(const QString &parentClassName, CAppSettings *settings,
                         QWidget *parent = nullptr);
    AweasomeFontComboBox(const QString &parentClassName, CAppSettings *settings, fa::icon icon,
                         QWidget *parent = nullptr);
    AweasomeFontComboBox(const QString &parentClassName, CAppSettings *settings, fa::icon icon,
                         const QColor &color, QWidget *parent = nullptr);

    void initDefaultStyle() override;
    void callBaseClassShowPopup() override;
    void showPopup() override;

    void resize(int width, int height) { QWidget::resize(width, height); }
    void resize(const QSize &size) { QWidget::resize(size); }
    void setGeometry(int x, int y, int width, int height)
    {
        QWidget::setGeometry(x, y, width, height);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
