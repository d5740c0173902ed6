#pragma once

#include "qtawesome.h"

#include <QFont>
#include <QWidgetAction>

class AweasomeMenuActionWidget;
class QActionGroup;

// A menu row: a QWidgetAction whose default widget is an
// AweasomeMenuActionWidget (glyph, text, check mark). The row text lives in
// the row widget; the QAction's own text stays empty, which is how menus
// tell these rows from plain actions.
//
// Every operation that reaches the row widget does nothing (or returns a
// neutral value) when the action is not initialised or has no row.
class AweasomeAction : public QWidgetAction
{
    Q_OBJECT

public:
    AweasomeAction(const QString &text, const QFont &font, QWidget *parent = nullptr);
    AweasomeAction(fa::icon glyph, const QString &text, const QFont &font,
                   QWidget *parent = nullptr);
    AweasomeAction(double iconScale, fa::icon glyph, const QString &text, const QFont &font,
                   QWidget *parent = nullptr);
    AweasomeAction(double iconScale, fa::icon glyph, const QString &text, QActionGroup *group,
                   const QFont &font, QWidget *parent = nullptr);
    ~AweasomeAction() override;

    bool isInited() const { return m_tag == kTag; }
    // The row widget; null when not initialised.
    AweasomeMenuActionWidget *getWidget() const;

    void setNeedEmitTriggeredSignal(bool need) { needEmitTriggeredSignal = need; }
    bool getIsSeparator() const { return isSeparator; }
    void setIsSeparator(bool separator) { isSeparator = separator; }

    // The row text ("" without a row).
    QString text() const;
    QString getText() const { return text(); }
    // Width of the row text in the row's font; 0 without a row.
    int getTextPixelSize() const;
    QFont getFontItem() const;
    void setFontItem(const QFont &font);

    void setIconScale(double scale);
    double getIconScale() const;
    int getIconSize() const;
    void setEnableIconScaleFix(bool enable);
    void setDisableIcon(bool disable);
    void setHideIcon(bool hide);
    void setBackgroundColor(const QColor &color);
    void setBackgroundColorActive(const QColor &color);

    void moveWidget(int x, int y);
    void hideWidget();
    void setMinimumHeight(int height);

    void setCheckable(bool checkable);
    void setChecked(bool checked);
    // As setChecked(checked); when both are true the action then emits
    // triggered() once.
    void setChecked(bool checked, bool emitTriggered);
    bool isChecked() const;

signals:
    void triggeredSignal(AweasomeAction *action);

public slots:
    void triggeredSlot();
    // A press on the row in a columnar menu: emits triggered().
    void rowPressed();

protected:
    bool isAweasomeAction = true;

private:
    static constexpr quint32 kTag = 23423;

    AweasomeMenuActionWidget *widget = nullptr;
    quint32 m_tag = 0;
    bool needEmitTriggeredSignal = false;
    bool isSeparator = false;
};
