#pragma once

#include "aweasomepopupmenuabstract.h"

class AweasomePopupMenuColumnar;

// A single-column popup menu: QMenu lays out its items, the menu builds its
// style sheet from its settings and widens itself to its longest item text
// (it never narrows). Its owner opens it with QMenu::popup().
class AweasomePopupMenu : public AweasomePopupMenuAbstract
{
    Q_OBJECT

public:
    explicit AweasomePopupMenu(QWidget *parent = nullptr);

    using QMenu::addAction;
    // Adds the action to the QMenu; a row action (empty QAction text) gets
    // the hover colour, and a checkable one hides its glyph while unchecked.
    void addAction(QAction *action);
    // As above, after giving the row the menu's icon scale and row height;
    // the row is also managed by the menu.
    void addAction(AweasomeAction *action);
    QAction *addAction(double iconScale, fa::icon glyph, const QString &text) override;
    QAction *addAction(fa::icon glyph, const QString &text) override;
    // A row without glyph, added to the QMenu only.
    QAction *addAction(const QString &text) override;
    // A plain QMenu item.
    QAction *addAction(const QIcon &icon, const QString &text) override;
    // Clears the QMenu's items; the managed rows stay listed.
    void clearActions() override;
    void setMenuItemBackgroundColorActive(const QColor &color) override;
    void setDisableIcon(bool disable);
    void setSettingsFrom(AweasomePopupMenuAbstract *other);

    // The style sheet the menu gives itself.
    QString styleSheetText() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void initStyleSheet();
    void widenFor(const QString &text);
    void colourRow(AweasomeAction *action);
};
