#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

class AweasomeComboBox;
class AweasomePushButton;
class CAppSettings;
class Camera;
class QLabel;

// The camera panel of the entry form's "Manage images" tab: the viewfinder,
// the On, Off and Capture buttons and the box that chooses the camera. On
// runs the camera chosen in the box; a captured still leaves as
// imageCaptured.
class CCamWidget : public QWidget
{
    Q_OBJECT

public:
    CCamWidget(CAppSettings *settings, QWidget *parent);
    ~CCamWidget() override;

    // How the round buttons are drawn for a scale and a screen factor in
    // percent: the circle value, and the circle scale and glyph shifts to set
    // (each only when its flag is on).
    struct RoundLook
    {
        double circle = 1.0;
        bool setCircleScale = false;
        double circleScale = 1.0;
        bool setLeft = false;
        int left = 0;
        bool setTop = false;
        int top = 0;
    };
    static RoundLook roundLook(double scale, int screenFactor);
    // Styles the panel's three buttons for the scale and the screen factor.
    void styleRoundButtons(double scale, int screenFactor);

    // Whether the panel may use the platform's cameras at all: off, it sees
    // none. Tests and benchmarks that build entry forms switch it off.
    static void setCamerasEnabled(bool enabled);

    bool isRunning() const { return m_running; }
    Camera *camera() const { return m_camera; }
    AweasomeComboBox *deviceBox() const { return m_deviceBox; }
    AweasomePushButton *onButton() const { return m_onButton; }
    AweasomePushButton *offButton() const { return m_offButton; }
    AweasomePushButton *captureButton() const { return m_captureButton; }
    // The buttons in the order capture, on, off.
    QList<AweasomePushButton *> roundButtons() const { return m_roundButtons; }

public slots:
    void OnStartCam();
    void OnStopCam();
    void OnCaptureCam();
    void resCam() { }

signals:
    // The image is lent for the duration of the call: read or copy it, never
    // free it.
    void imageCaptured(QImage *img);
    void getFrameEvent(QImage img_);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AweasomePushButton *makeButton(int glyph, const char *colour, const QString &tip, int y);

    CAppSettings *m_settings = nullptr;
    QWidget *m_background = nullptr;
    Camera *m_camera = nullptr;
    AweasomePushButton *m_onButton = nullptr;
    AweasomePushButton *m_offButton = nullptr;
    AweasomePushButton *m_captureButton = nullptr;
    AweasomeComboBox *m_deviceBox = nullptr;
    QLabel *m_deviceLabel = nullptr;
    QList<AweasomePushButton *> m_roundButtons;
    bool m_running = false;
};
