#pragma once

#include <QWidget>

class AweasomePushButton;
class VBoxLayoutColor;

// Two icon push buttons stacked into one ribbon control: a large upper
// button that runs the command and a small lower one under it. Hovering
// either lights both, and the lower button shows the upper one's checked
// state. For 200 ms after a press on the lower button the hover coupling is
// off.
class AweasomeDoubleButtonVertical : public QWidget
{
    Q_OBJECT

public:
    AweasomeDoubleButtonVertical(AweasomePushButton *upper, AweasomePushButton *lower,
                                 QWidget *parent = nullptr);
    ~AweasomeDoubleButtonVertical() override;

    // The upper button takes 80 % of the height, the lower one the rest.
    void resize(int width, int height);
    void resize(const QSize &size);

    AweasomePushButton *getButtonOne() const { return buttonOne; }
    AweasomePushButton *getButtonTwo() const { return buttonTwo; }
    bool getMouseEntered() const;
    // Sends a leave to each button that still counts the mouse as inside.
    void leaveEvent();

    // The style rule the upper button gets for a display scale percentage.
    static QString paddingStyleForScale(int scalePercent);

public slots:
    void downButtonClick(QMouseEvent *event);
    void processEnterMouse();
    void processLeaveMouseOne();
    void processLeaveMouseTwo();
    void connectProcessTrue();
    void processChecked(bool checked);

protected:
    void connectProcess(bool connectNow);

    VBoxLayoutColor *layout = nullptr;
    QString paddingStyleWithLower;
    AweasomePushButton *buttonOne = nullptr;
    AweasomePushButton *buttonTwo = nullptr;
};
