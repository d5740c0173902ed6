#pragma once

#include <QColor>
#include <QScrollArea>
#include <QString>

class CAppSettings;
class QAbstractItemView;
class QListWidget;
class QScrollBar;

// The scroll area that dialogs and panels derive from: its scroll bars carry
// the pale theme tint, and navigation keys reach the owner as signals instead
// of scrolling the area.
//
// The static operations write the tint and put it on other scroll areas,
// item views and single scroll bars. Tinted bars carry the property
// "scroll_idProperty" = true, which the tint rule selects on. The last string
// argument of each is the owning dialog's class name; only the two-colour
// sheet uses it. Size arguments change nothing.
class ScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    ScrollArea(CAppSettings *settings, const QString &parentClassName, QWidget *parent);

    QString getParentClassName() const { return m_parentClassName; }
    // Appends a rule to the area's own style sheet.
    void addStylesheet(const QString &rule);
    void setNeedEmitkeyPressEventSignal(bool need) { m_needEmitKeyPressEventSignal = need; }

    static void setScrollBarStylesheet(QScrollArea *area, CAppSettings *settings,
                                       const QString &name);
    static void setScrollBarStylesheet(QListWidget *list, CAppSettings *settings,
                                       const QString &name);
    static void setScrollBarStylesheet(QAbstractItemView *view, CAppSettings *settings,
                                       const QString &name);
    static void setScrollBarStylesheet(QScrollBar *bar, CAppSettings *settings,
                                       const QString &name);

    static QString getScrollBarStylesheet(CAppSettings *settings, const QString &name);
    static QString getScrollBarStylesheet(CAppSettings *settings, int size, const QString &name);
    // The tint rule for bars that carry the given property.
    static QString getScrollBarStylesheet(const QColor &color, int size,
                                          const QString &propertyName, const QString &name);
    // The plain background rule for every scroll bar.
    static QString getScrollBarStylesheet(const QColor &color, int size, const QString &name);
    // Groove and handle colours, rules prefixed with the class name.
    static QString getScrollBarStylesheet(const QColor &groove, const QColor &handle, int size,
                                          const QString &name);
    // Always empty.
    static QString getScrollBarStylesheet(int size, const QString &name);

    // The theme colour with saturation 20 and value 254 (hue kept).
    static QColor getScrollBackground(CAppSettings *settings);
    static QString getScrollBackgroundStr(CAppSettings *settings);

signals:
    void signalKeyPressed(QKeyEvent *event);
    void enterPressedSignal();
    void deletePressedSignal();
    void keyPressEventSignal(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    CAppSettings *m_pSettings;

private:
    QString m_parentClassName;
    bool m_needEmitKeyPressEventSignal = false;
};
