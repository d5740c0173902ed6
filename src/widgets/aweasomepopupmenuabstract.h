#pragma once

#include "qtawesome.h"

#include <QColor>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QSize>
#include <vector>

class AweasomeAction;

// The base of the widget set's popup menus: the settings every menu shares
// (row font and height, icon scale, hover and border colours, placement)
// and the rows it manages, with the virtual interface through which owners
// fill and recolour a menu without knowing its kind.
//
// The row list does not own the rows; only clear() deletes them.
class AweasomePopupMenuAbstract : public QMenu
{
    Q_OBJECT

public:
    explicit AweasomePopupMenuAbstract(QWidget *parent = nullptr);
    ~AweasomePopupMenuAbstract() override;

    // Hides and deletes every managed row, then clears the QMenu.
    virtual void clear();
    virtual QAction *addAction(double iconScale, fa::icon glyph, const QString &text) = 0;
    virtual QAction *addAction(fa::icon glyph, const QString &text) = 0;
    virtual QAction *addAction(const QString &text) = 0;
    virtual QAction *addAction(const QIcon &icon, const QString &text) = 0;
    virtual void clearActions() = 0;
    virtual void setMenuItemBackgroundColorActive(const QColor &color) = 0;

    bool getDisableIcon() const { return disableIcon; }
    bool getShowInCenter() const { return showInCenter; }
    void setShowInCenter(bool center) { showInCenter = center; }
    int getItemHeight() const { return itemHeight; }
    int getLeftPadding() const { return leftPadding; }
    void setLeftPadding(int padding) { leftPadding = padding; }
    QFont getFontItem() const { return fontItem; }
    bool getDistantParent() const { return distantParent; }
    void setDistantParent(bool distant) { distantParent = distant; }
    QString getVariableName() const { return variableName; }
    void setVariableName(const QString &name) { variableName = name; }
    // The screen the menu must stay on: the primary screen's size, taken at
    // construction.
    QSize getScreenSize() const { return screenSize; }
    void setScreenSize(const QSize &size) { screenSize = size; }
    bool getAtLeastOneActionGroup() const { return atLeastOneActionGroup; }
    void setAtLeastOneActionGroup(bool group) { atLeastOneActionGroup = group; }
    QColor getMenuItemBackgroundColorActive() const { return menuItemBackgroundColorActive; }
    double getIconScale() const { return iconScale; }
    QColor getBorderColor() const { return borderColor; }
    const std::vector<AweasomeAction *> &getAweasomeActions() const { return aweasomeActions; }

    // Appends the text to the menu's style sheet.
    void addStylesheet(const QString &text);

    // Places the menu under its anchor (its parent, or the parent's parent
    // with distantParent), centred or left-aligned, kept inside the screen's
    // right edge, and shows it. Without a parent it shows where it stands.
    void show();

    QWidget *parentWidget() const;

signals:
    void signalHide();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    bool disableIcon = false;
    bool showInCenter = true;
    int itemHeight = 40;
    int leftPadding = 15;
    QFont fontItem;
    bool distantParent = false;
    QString variableName;
    QSize screenSize;
    bool atLeastOneActionGroup = true;
    QColor menuItemBackgroundColorActive = QColor(QStringLiteral("gray"));
    double iconScale = 1.0;
    QColor borderColor;
    std::vector<AweasomeAction *> aweasomeActions;

    // Rows the menu made itself without a parent (they must survive
    // clearActions, which QMenu::clear would not allow for its children);
    // the menu deletes those still alive when it goes.
    void keepCreatedRow(AweasomeAction *action);

private:
    std::vector<QPointer<AweasomeAction>> createdRows;
};
