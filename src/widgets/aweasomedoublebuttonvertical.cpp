/*
 * Joins two icon push buttons into one vertical ribbon control kept in a colour box layout. The
 * constructor wires the buttons' enter, leave, press and checked signals to this widget's slots,
 * which forward each event to the other button. Each forwarding slot unhooks the coupling while it
 * calls into the buttons and hooks it back afterwards. connectProcess(true) is the only way back,
 * directly or after the 200 ms timer set by a press on the lower button. BoxLayoutColor::addWidget
 * colours both buttons and darkens the lower one's active background.
 */
#include "aweasomedoublebuttonvertical.h"

#include "aweasomepushbutton.h"
#include "boxlayoutcolor.h"
#include "filehelpers.h"
#include "scalefactor.h"

#include <QMouseEvent>
#include <QTimer>

AweasomeDoubleButtonVertical::AweasomeDoubleButtonVertical(AweasomePushButton *upper,
                                                           AweasomePushButton *lower,
                                                           QWidget *parent)
    : QWidget(parent)
    , buttonOne(upper)
    , buttonTwo(lower)
{
    layout = new VBoxLayoutColor(this);
    layout->setAlignment(Qt::AlignTop);
    // This runs the 80/20 split below on the current size once both buttons exist.
    resize(size());
    layout->addWidget(static_cast<QWidget *>(buttonOne));
    layout->addWidget(static_cast<QWidget *>(buttonTwo));

    buttonTwo->setIconScale(1);
    buttonTwo->setPaddingIconTop(-7);
    buttonTwo->setStyleSheet(buttonTwo->styleSheet()
                             + QStringLiteral("AweasomePushButton { padding-top: -7px; }  "
                                              "AweasomePopupMenu { background-color: white; }"));
    // A press on the lower button drops the hover of both and pauses the coupling for 200 ms.
    connect(buttonTwo, &AweasomePushButton::mousePressEventSignal, this,
            &AweasomeDoubleButtonVertical::downButtonClick);
    buttonOne->setTrackMouse(true);
    buttonTwo->setTrackMouse(true);
    connectProcess(true);
    connect(buttonOne, &AweasomePushButton::checkedChangedSignal, this,
            &AweasomeDoubleButtonVertical::processChecked);
    // The lower button takes its checked colour from the upper one and lets hover outrank checked,
    // so it still lights while the pair is checked.
    buttonTwo->setCheckedColor(buttonOne);
    buttonTwo->setHoverColorImportantThanChecked(true);

    // Scales other than 75, 100 and 125 add no padding rule.
    paddingStyleWithLower = paddingStyleForScale(getScaleFactor());
    buttonOne->setStyleSheet(buttonOne->styleSheet() + paddingStyleWithLower);
    buttonTwo->setIconScale(0.65);
}

// The Qt layout belongs to the widget; the wrapper around it is ours.
AweasomeDoubleButtonVertical::~AweasomeDoubleButtonVertical()
{
    delete layout;
}

void BoxLayoutColor::addWidget(AweasomeDoubleButtonVertical *control)
{
    if (!control)
        return;
    applyColors(control->getButtonOne());
    applyColors(control->getButtonTwo());
    AweasomePushButton *lower = control->getButtonTwo();
    // The lower button's active background is lowered by 50 in HSV value and clamped at 0, with
    // alpha forced to 255. For example, a value of 200 becomes 150, and 30 becomes 0.
    int hue, saturation, value, alpha;
    lower->getBackgroundColorActive().getHsv(&hue, &saturation, &value, &alpha);
    lower->setBackgroundColorActive(QColor::fromHsv(hue, saturation, qMax(0, value - 50), 255));
    BoxLayout::addWidget(control);
}

QString AweasomeDoubleButtonVertical::paddingStyleForScale(int scalePercent)
{
    switch (scalePercent) {
    case 75:
    case 125:
        return QStringLiteral("AweasomePushButton { padding-bottom: -1%; }");
    case 100:
        return QStringLiteral("AweasomePushButton { padding-bottom: -2%; }");
    default:
        return QString();
    }
}

void AweasomeDoubleButtonVertical::resize(int width, int height)
{
    // For example, a height of 100 gives the upper button 80 and the lower 20. The lower width and
    // the widget width follow whatever width the upper button actually took.
    buttonOne->resize(width, int(0.8 * height));
    buttonTwo->resize(buttonOne->width(), height - buttonOne->height());
    QWidget::resize(buttonOne->width(), height);
}

void AweasomeDoubleButtonVertical::resize(const QSize &size)
{
    resize(size.width(), size.height());
}

bool AweasomeDoubleButtonVertical::getMouseEntered() const
{
    // The pair counts as hovered while either button does.
    return buttonOne->getMouseEntered() || buttonTwo->getMouseEntered();
}

void AweasomeDoubleButtonVertical::leaveEvent()
{
    if (buttonOne->getMouseEntered())
        buttonOne->leaveEvent();
    if (buttonTwo->getMouseEntered())
        buttonTwo->leaveEvent();
}

void AweasomeDoubleButtonVertical::connectProcess(bool connectNow)
{
    if (!connectNow) {
        disconnect(buttonOne, &AweasomePushButton::enterEventSignal, this,
                   &AweasomeDoubleButtonVertical::processEnterMouse);
        disconnect(buttonTwo, &AweasomePushButton::enterEventSignal, this,
                   &AweasomeDoubleButtonVertical::processEnterMouse);
        disconnect(buttonOne, &AweasomePushButton::leaveEventSignal, this,
                   &AweasomeDoubleButtonVertical::processLeaveMouseOne);
        disconnect(buttonTwo, &AweasomePushButton::leaveEventSignal, this,
                   &AweasomeDoubleButtonVertical::processLeaveMouseTwo);
        return;
    }
    // UniqueConnection keeps repeated connectProcess(true) calls from stacking duplicate
    // connections.
    connect(buttonOne, &AweasomePushButton::enterEventSignal, this,
            &AweasomeDoubleButtonVertical::processEnterMouse, Qt::UniqueConnection);
    connect(buttonTwo, &AweasomePushButton::enterEventSignal, this,
            &AweasomeDoubleButtonVertical::processEnterMouse, Qt::UniqueConnection);
    connect(buttonOne, &AweasomePushButton::leaveEventSignal, this,
            &AweasomeDoubleButtonVertical::processLeaveMouseOne, Qt::UniqueConnection);
    connect(buttonTwo, &AweasomePushButton::leaveEventSignal, this,
            &AweasomeDoubleButtonVertical::processLeaveMouseTwo, Qt::UniqueConnection);
}

void AweasomeDoubleButtonVertical::processEnterMouse()
{
    // With the coupling off, any enter or leave signal the buttons raise during these calls cannot
    // come back into these slots.
    connectProcess(false);
    buttonOne->enterEvent();
    buttonTwo->enterEvent();
    connectProcess(true);
}

void AweasomeDoubleButtonVertical::processLeaveMouseOne()
{
    connectProcess(false);
    // Leaving the upper button also makes the lower one leave, and processLeaveMouseTwo does the
    // reverse.
    buttonTwo->leaveEvent();
    connectProcess(true);
}

void AweasomeDoubleButtonVertical::processLeaveMouseTwo()
{
    connectProcess(false);
    buttonOne->leaveEvent();
    connectProcess(true);
}

void AweasomeDoubleButtonVertical::connectProcessTrue()
{
    connectProcess(true);
}

void AweasomeDoubleButtonVertical::downButtonClick(QMouseEvent *)
{
    connectProcess(false);
    buttonTwo->leaveEventWrapper();
    buttonOne->leaveEvent();
    // Because the timer is bound to this widget, it does not fire after the widget is gone.
    QTimer::singleShot(200, this, &AweasomeDoubleButtonVertical::connectProcessTrue);
}

void AweasomeDoubleButtonVertical::processChecked(bool checked)
{
    // The slot is unhooked while the lower button's check state is set, then hooked again.
    disconnect(buttonOne, &AweasomePushButton::checkedChangedSignal, this,
               &AweasomeDoubleButtonVertical::processChecked);
    buttonTwo->setChecked(checked);
    connect(buttonOne, &AweasomePushButton::checkedChangedSignal, this,
            &AweasomeDoubleButtonVertical::processChecked);
}
