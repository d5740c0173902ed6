/*
 * Builds the dialog combo box. Every constructor ends in the private one, which marks the combo
 * for its selectors and applies an initial look if one is given. It also builds the default sheet,
 * installs the combo as its own event filter, and switches to the Windows style with a styled
 * delegate so the sheet's ::item rules take effect. All default rules are built in
 * initDefaultStyle, each prefixed with the dialog selector. Painting and hover events reach the
 * shared base after QComboBox has handled them, and popup requests go through that base as well.
 */
#include "aweasomecombobox.h"
#include "aweasomearrows.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>

// Uses the default arrow glyph and colour from aweasomearrows.h.
AweasomeComboBox::AweasomeComboBox(bool popupPaddingFix_, const QString &parentClassName,
                                   CAppSettings *settings, QWidget *parent)
    : AweasomeComboBox(popupPaddingFix_, parentClassName, settings, kAweasomeArrowDown,
                       QColor(QLatin1String(kAweasomeArrowColor)), parent)
{
}

AweasomeComboBox::AweasomeComboBox(bool popupPaddingFix_, const QString &parentClassName,
                                   CAppSettings *settings, fa::icon icon, QWidget *parent)
    : AweasomeComboBox(popupPaddingFix_, parentClassName, settings, icon,
                       QColor(QLatin1String(kAweasomeArrowColor)), parent)
{
}

AweasomeComboBox::AweasomeComboBox(bool popupPaddingFix_, const QString &parentClassName,
                                   CAppSettings *settings, fa::icon icon, const QColor &color,
                                   QWidget *parent)
    : AweasomeComboBox(popupPaddingFix_, parentClassName, settings, icon, color, nullptr, parent)
{
}

// The look is passed as a pointer only to the private constructor and used there, so the struct
// need only live until construction returns.
AweasomeComboBox::AweasomeComboBox(bool popupPaddingFix_, const QString &parentClassName,
                                   CAppSettings *settings, const InitialLook &look, QWidget *parent)
    : AweasomeComboBox(popupPaddingFix_, parentClassName, settings, kAweasomeArrowDown,
                       QColor(QLatin1String(kAweasomeArrowColor)), &look, parent)
{
}

AweasomeComboBox::AweasomeComboBox(bool popupPaddingFix_, const QString &parentClassName,
                                   CAppSettings *settings, fa::icon icon, const QColor &color,
                                   const InitialLook *look, QWidget *parent)
    : QComboBox(parent)
    , AweasomeComboBoxAbstract(this, icon, color, settings, parentClassName)
    , popupPaddingFix(popupPaddingFix_)
{
    // Every default rule selects on this property, so it must be set before any sheet is applied.
    setProperty("AweasomeComboBox_", true);
    if (look) {
        // Look properties are set before any sheet, so their selectors already match at the first
        // styling.
        for (const auto &property : look->properties)
            setProperty(property.first.constData(), property.second);
    }
    view(); // the popup frame is made with the view
    // The frame gets popup_ for the "> QWidget[popup_=true]" border and padding rules.
    if (QFrame *frame = findChild<QFrame *>())
        frame->setProperty("popup_", true);
    initDefaultStyle();
    installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The order is leading sheet, then default, then trailing; at equal specificity a later rule
    // wins, so the trailing sheet can override the defaults.
    if (look)
        setStyleSheet(look->leadingSheet + defaultStyle + look->trailingSheet);
    else
        updateStyle();
    // Without a primary screen the size is left unset.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setScreenSize(screen->geometry().size());
    // The ::item rules of the style sheet apply only with a styled delegate.
    if (QStyle *windowsStyle = QStyleFactory::create(QStringLiteral("Windows"))) {
        // setStyle does not take ownership, so parenting the style to the combo deletes it with
        // the combo. If no Windows style can be created, the current style stays.
        windowsStyle->setParent(this);
        setStyle(windowsStyle);
    }
    // Parented to the combo, which deletes it.
    setItemDelegate(new QStyledItemDelegate(this));
    // A combo given its whole sheet when made is already styled: polishing
    // it again would parse that sheet once more and restyle every child
    // (the popup, its view and scroll bars) for the same result.
    if (look)
        return;
    // Unpolish followed by polish re-applies the current style and sheet to the combo.
    style()->unpolish(this);
    style()->polish(this);
}

void AweasomeComboBox::initDefaultStyle()
{
    // Each rule is p plus the self selector plus a rule. With p "CEntryDlg QWidget ", the
    // selected-item rule reads "CEntryDlg QWidget
    // AweasomeComboBox[AweasomeComboBox_=true]::item:selected { ... }".
    const QString &p = parentClassName;
    const QString self = QStringLiteral(" AweasomeComboBox[AweasomeComboBox_=true]");
    view()->setProperty("AweasomeComboBoxView_", true);
    defaultStyle = p + self + QStringLiteral("  QAbstractItemView { outline: 0; }") + p
        + QStringLiteral("  AweasomeComboBox[AweasomeComboBox_=true] { border-radius: 0px;  }");
    defaultStyle += p + self
        + QStringLiteral("  QAbstractItemView  { border-width: 0px; border-radius: 0px;  } ") + p
        + self + QStringLiteral("::item:selected { background: ")
        + comboThemedRgb(settings, QStringLiteral("464646"))
        + QStringLiteral(";  color: white;}              ") + p + self
        + QStringLiteral("::item:disabled { color: ")
        + comboThemedRgb(settings, QStringLiteral("808080")) + QStringLiteral("; }");
    // This rule has no prefix, so within the combo's own sheet it applies to the combo and every
    // child widget.
    defaultStyle += QStringLiteral("QWidget {  border-radius: 0px; }");
    defaultStyle += p + self + QStringLiteral(" QAbstractItemView::item { min-height: 16px;  }");
    defaultStyle += p + self
        + QStringLiteral(" QAbstractItemView[AweasomeComboBoxView_=true] { margin-right: 2px;  }");
    defaultStyle += p + self + QStringLiteral(" > QWidget[popup_=true] { border: 1px solid ")
        + comboThemedName(settings, QStringLiteral("aaaaaa")) + QStringLiteral("; }");
    // The popup's vertical padding is set to -1px only when popupPaddingFix is true.
    if (popupPaddingFix) {
        defaultStyle += p + self
            + QStringLiteral(" > QWidget[popup_=true] { padding-top: -1px; "
                             "padding-bottom: -1px; }");
    }
}

void AweasomeComboBox::callBaseClassShowPopup()
{
    // Lets the shared base open QComboBox's own popup, which the showPopup override below does not
    // call directly.
    QComboBox::showPopup();
}

void AweasomeComboBox::showPopup()
{
    AweasomeComboBoxAbstract::showPopup();
}

bool AweasomeComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::Resize) {
            // The popup list always takes the combo's current width.
            view()->setFixedWidth(width());
        } else if (event->type() == QEvent::Wheel) {
            // The wheel scrolls the dialog, never the selection.
            event->ignore();
            // Returning true keeps QComboBox from handling the wheel; the ignored flag lets Qt
            // pass the event on to the parent.
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void AweasomeComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The base paints first, so the glyph drawn by paintWrapper lies on top.
    paintWrapper();
}

void AweasomeComboBox::enterEvent(QEvent *event)
{
    QComboBox::enterEvent(event);
    AweasomeComboBoxAbstract::enterEvent();
    // Repaints after the shared base has handled the enter, so its result shows at once.
    update();
}

void AweasomeComboBox::leaveEvent(QEvent *event)
{
    QComboBox::leaveEvent(event);
    AweasomeComboBoxAbstract::leaveEvent();
    // Repaints after the shared base has handled the leave.
    update();
}
