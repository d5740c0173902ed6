/*
 * Puts a QFontComboBox together with the shared AweasomeComboBoxAbstract drawing and popup code.
 * The two shorter constructors fall back to the default arrow glyph and colour. Painting, hover
 * and showPopup each call the Qt base and then the shared base's matching hook.
 */
#include "aweasomefontcombobox.h"
#include "aweasomearrows.h"

AweasomeFontComboBox::AweasomeFontComboBox(const QString &parentClassName, CAppSettings *settings,
                                           QWidget *parent)
    : AweasomeFontComboBox(parentClassName, settings, kAweasomeArrowDown,
                           QColor(QLatin1String(kAweasomeArrowColor)), parent)
{
}

AweasomeFontComboBox::AweasomeFontComboBox(const QString &parentClassName, CAppSettings *settings,
                                           fa::icon icon, QWidget *parent)
    : AweasomeFontComboBox(parentClassName, settings, icon, QColor(QLatin1String(kAweasomeArrowColor)),
                           parent)
{
}

AweasomeFontComboBox::AweasomeFontComboBox(const QString &parentClassName, CAppSettings *settings,
                                           fa::icon icon, const QColor &color, QWidget *parent)
    : QFontComboBox(parent)
    , AweasomeComboBoxAbstract(this, icon, color, settings, parentClassName)
{
    setPopupFixOption(4);
    setEnablePopupFix(true);
    // A dynamic property that style sheets can match with an attribute selector.
    setProperty("AweasomeFontComboBox_", true);
    // A virtual call made in a constructor resolves to this class's initDefaultStyle.
    initDefaultStyle();
}

void AweasomeFontComboBox::initDefaultStyle()
{
    const QString &p = parentClassName;
    // Each rule is prefixed with the parent class name. With "Dlg", for example, this gives "Dlg
    // AweasomeComboBox[...] QAbstractItemView {...}Dlg  AweasomeComboBox[...] {...}", followed by
    // a global QWidget rule.
    defaultStyle = p
        + QStringLiteral(" AweasomeComboBox[AweasomeComboBox_=true]  QAbstractItemView { "
                         "outline: 0; }")
        + p + QStringLiteral("  AweasomeComboBox[AweasomeComboBox_=true] { border-radius: 0px;  }");
    defaultStyle += QStringLiteral("QWidget {  border-radius: 0px; }");
}

void AweasomeFontComboBox::callBaseClassShowPopup()
{
    // The qualified call opens Qt's own popup and skips this class's showPopup override.
    QComboBox::showPopup();
}

void AweasomeFontComboBox::showPopup()
{
    AweasomeComboBoxAbstract::showPopup();
}

void AweasomeFontComboBox::paintEvent(QPaintEvent *event)
{
    QFontComboBox::paintEvent(event);
    // The shared overlay is painted after the combo box, so it lies on top.
    paintWrapper();
}

void AweasomeFontComboBox::enterEvent(QEvent *event)
{
    QFontComboBox::enterEvent(event);
    AweasomeComboBoxAbstract::enterEvent();
    // Repaints so the changed hover state shows.
    update();
}

void AweasomeFontComboBox::leaveEvent(QEvent *event)
{
    QFontComboBox::leaveEvent(event);
    AweasomeComboBoxAbstract::leaveEvent();
    update();
}
