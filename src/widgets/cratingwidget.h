#pragma once

#include <QColor>
#include <QPolygonF>
#include <QString>
#include <QWidget>

// The star rating editor: a row of maxStars five-pointed stars, the first
// `rating` of them filled. While editable, the pointer marks with a small
// diamond every star a click would set, and a press sets the rating. In mass
// edit a press marks the widget's "isMassEdit" property.
class CRatingWidget : public QWidget
{
    Q_OBJECT

public:
    // modifierFlag: the owning form's "Control held" flag, may be null.
    CRatingWidget(bool *modifierFlag, QWidget *parent);

    // "CRatingWidget[CRatingWidget_=true] { ... }": no border but a 1-pixel
    // bottom line. Not applied by the constructor.
    QString getDefaultStyle() const;
    // Appends the text to the current style sheet; never replaces it.
    void setStyleSheet(const QString &styleSheet);

    // The number of stars a pointer at x sets in a widget of the given
    // height: the star cell is height - 8 pixels wide, and a quarter cell
    // before a star's cell already counts it. 0 for heights of 8 or less.
    static int hoverStarsAt(int x, int height, int maxStars);

    int rating = 3;
    bool editable = false;
    QColor starColor;
    bool useDefaultColor = true;

signals:
    void focusOut();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int maxStars = 5;
    int hoverStars = 0;
    QPolygonF starPolygon;
    QPolygonF diamondPolygon;
    QString defaultStyle;
    bool *modifierFlag = nullptr;
};
