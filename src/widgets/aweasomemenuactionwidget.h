#pragma once

#include "qtawesome.h"

#include <QColor>
#include <QFont>
#include <QVariantMap>
#include <QWidget>

class AweasomeLabel;
class QLabel;

// The row widget of a menu action: a glyph column and a text label, with
// normal and hovered colours. A checkable row uses its glyph as the check
// mark and shows it only while checked.
class AweasomeMenuActionWidget : public QWidget
{
    Q_OBJECT

public:
    AweasomeMenuActionWidget(double scaleIcon, fa::icon glyph, const QString &text,
                             const QFont &font, QWidget *parent = nullptr);

    bool isInited() const { return m_tag == kTag; }

    void setWidth(int width);
    // The height becomes the minimum height too.
    void setHeight(int height);

    QString getText() const { return text; }
    QFont getFontItem() const { return fontItem; }
    void setFontItem(const QFont &font);

    void setBackgroundColor(const QColor &color);
    void setBackgroundColorActive(const QColor &color);
    QColor getBackgroundColor() const { return backgroundColor; }
    QColor getBackgroundColorActive() const { return backgroundColorActive; }

    void setScaleIcon(double scale);
    double getScaleIcon() const { return scaleIcon; }
    // The glyph column's width; -1 without a glyph label.
    int getIconSize() const;
    void setEnableIconScaleFix(bool enable);

    void setCheckable(bool checkable);
    bool getCheckable() const { return checkable; }
    void setChecked(bool checked);
    bool getChecked() const { return checked; }
    void setHideIcon(bool hide);
    void setDisableIcon(bool disable);
    // The glyph's colour (also what the glyph label paints with).
    void setIconColor(const QColor &color);
    QColor getCurrentIconColor() const
    {
        return options.value(QStringLiteral("color")).value<QColor>();
    }
    // Applies the glyph colour for the row's kind and the given hover state.
    void enterEventChecked(bool hovered);

    void setNeedEmitMousePress(bool need) { needEmitMousePress = need; }
    bool getMouseEntered() const { return mouseEntered; }

    // Gives the row its un-hovered look (also used by owners that changed
    // a row while its menu is open).
    void leaveEvent();

signals:
    void signalMousePress();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    static constexpr quint32 kTag = 26423;

    // The row's sheets wait for its first parent (the menu it is placed in):
    // set on the parentless row, every move to another parent would restyle
    // the row and its labels again for the same look.
    bool sheetsPending = true;

    void updateStylesTitleLabel();
    void setGlyphColumnWidth(int width);

    QString styleNormal;
    QString styleActive;
    bool enableIconScaleFix = false;
    QtAwesome *awesome = nullptr;
    QColor iconColor = QColor(171, 171, 171);
    QColor iconColorActive = QColor(QStringLiteral("white"));
    QVariantMap options;
    AweasomeLabel *iconLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QFont fontItem;
    QColor textColor = QColor(QStringLiteral("#333333"));
    QColor textColorActive = QColor(QStringLiteral("white"));
    QColor backgroundColor = QColor(QStringLiteral("white"));
    QColor backgroundColorActive = QColor(QStringLiteral("#AAAAAA"));
    bool mouseEntered = false;
    double scaleIcon = 1.0;
    bool checkable = false;
    bool checked = false;
    QString text;
    bool needEmitMousePress = false;
    bool disableIcon = false;
    bool hideIcon = false;
    fa::icon glyph = fa::none;
    quint32 m_tag = 0;
};
