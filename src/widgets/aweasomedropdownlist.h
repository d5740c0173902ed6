#pragma once

#include "qtawesome.h"

#include <QFont>
#include <QWidget>

class AweasomeAction;
class AweasomeActionComboBox;
class AweasomePopupMenuColumnar;
class AweasomePushButton;

// The drop-down control of the ribbon and the workspace: a title button with
// a caret (or an own glyph) that opens a columnar popup menu under the
// control. The owner fills the menu and connects to its rows. The control
// sizes itself after its title and can report size changes.
class AweasomeDropDownList : public QWidget
{
    Q_OBJECT

public:
    AweasomeDropDownList(fa::icon glyph, QWidget *parent = nullptr);
    explicit AweasomeDropDownList(QWidget *parent = nullptr);
    AweasomeDropDownList(const QString &title, QWidget *parent = nullptr);

    AweasomePopupMenuColumnar *getAlignMenu() const { return alignMenu; }
    AweasomePushButton *getTitleBtn() const { return titleBtn; }
    QString getTitle() const { return title; }
    int getTextWidth() const { return textWidth; }

    void resizeViaText(const QString &text);
    // Never below the last title's width.
    void setWidth(int width);
    void setHeight(int height);
    void resize(const QSize &size);
    void resize(int width, int height);
    void setTitleWidthOffset(int offset) { titleWidthOffset = offset; }
    void setNeedEmitSizeChanged(bool need) { needEmitSizeChanged = need; }

    void setItemHeight(int height);
    void setDisableIcon(bool disable);
    void setShowInCenter(bool center);
    virtual void setMenuItemBackgroundColorActive(const QColor &color);
    int getItemHeight() const;
    QFont getItemFont() const;
    QFont getFontItem() const { return getItemFont(); }

    AweasomeAction *addAction(fa::icon glyph, const QString &text);
    AweasomeAction *addAction(const QString &text);
    void addAction(AweasomeAction *action);

    void callCustomIconFIx(int widthAdd);

    // A leave sent to the title button; the ribbon calls it when the mouse
    // leaves a ribbon page.
    void leaveEvent();
    bool getMouseEntered() const;

signals:
    void sizeChanged(QSize size);

public slots:
    void setDisabled(bool disabled);
    void setEnabled(bool enabled);
    // "  " followed by the trimmed text; with setWidthZero the title button
    // may shrink first.
    void setTitle(const QString &text, bool setWidthZero);
    virtual void setTitle(const QString &text);
    virtual void setTitle(AweasomeActionComboBox *item);
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseLeave();
    void enterMouse();
    void slotAboutToHide();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    QString title;
    int textWidth = 0;
    bool pressed = false;
    int titleWidthOffset = 30;
    AweasomePopupMenuColumnar *alignMenu = nullptr;
    AweasomePushButton *titleBtn = nullptr;
    bool fitTitleToText = false;
    bool needEmitSizeChanged = false;

private:
    void emitSizeChanged();
};
