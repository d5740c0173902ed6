#pragma once

#include "aweasomepopupmenuabstract.h"

#include <QPoint>
#include <functional>
#include <vector>

// A popup menu that places its rows itself, in as many columns of equal
// height as keep it above the bottom of the screen, with 1-pixel separator
// lines, per-column widths and a coloured border. It is shown with its own
// show() and closed with close(); a triggered row closes it, and in an
// exclusive group (the default) the triggered row ends up the only checked
// one.
class AweasomePopupMenuColumnar : public AweasomePopupMenuAbstract
{
    Q_OBJECT

public:
    explicit AweasomePopupMenuColumnar(QWidget *parent = nullptr);

    using QMenu::addAction;
    void addAction(AweasomeAction *action);
    QAction *addAction(double iconScale, fa::icon glyph, const QString &text) override;
    QAction *addAction(fa::icon glyph, const QString &text) override;
    QAction *addAction(const QString &text) override;
    // The icon is ignored.
    QAction *addAction(const QIcon &icon, const QString &text) override;
    AweasomeAction *addSeparator();
    // Hides the rows and forgets them; nothing is deleted.
    void clearActions() override;
    void clear() override;
    int getActionsCount() const { return int(aweasomeActions.size()); }

    void setItemHeight(int height);
    void setFontItem(const QFont &font);
    void setFontItemSize(int pointSize);
    void setDisableIcon(bool disable);
    void setIconScale(double scale);
    void setEnableIconScaleFix(bool enable);
    void setEnableLastColumnMinimumWidthFix(bool enable)
    {
        enableLastColumnMinimumWidthFix = enable;
    }
    void setGlobalPos(const QPoint &pos);
    // Stored rounded down to whole rows.
    void setMaxMenuHeight(int height);
    int getMaxMenuHeight() const { return maxMenuHeight; }
    void setXOffsetShow(int offset) { xOffsetShow = offset; }
    void setMenuItemBackgroundColorActive(const QColor &color) override;
    // Appends a border rule in the colour; the last one appended wins.
    void setBorderColor(const QColor &color);
    void setSettingsFrom(AweasomePopupMenuColumnar *other);
    // Called before the menu is laid out or shown: an owner that adds its
    // rows only when they are first needed adds them there.
    void setRowMaker(std::function<void()> maker) { rowMaker = std::move(maker); }
    const std::vector<int> &getColumnsWidth() const { return columnsWidth; }
    int getBorderWidth() const { return borderWidth; }

    // Lays the menu out for the space below its reference point.
    void preShow();
    // preShow, a 100 ms wait, then the anchored show.
    void show();
    // With layout true as show(); with false the anchored show only.
    void show(bool layout);
    void hide();
    void setVisible(bool visible) override;

public slots:
    void processActionTriggered(AweasomeAction *action);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    template<typename Fn> void forEachRow(bool includeSeparators, Fn fn);

    int maxMenuHeight = 400;
    int borderWidth = 1;
    bool enableIconScaleFix = false;
    bool globalPosSet = false;
    QPoint globalPos;
    bool enableLastColumnMinimumWidthFix = false;
    std::vector<int> columnsWidth;
    bool placed = false;
    std::function<void()> rowMaker;
    int xOffsetShow = 0;
};
