#pragma once

#include <QImage>
#include <QWidget>

class CAppSettings;
class QCamera;
class QCameraImageCapture;
class QLabel;
class QPushButton;

// The camera panel of the entry form's "Manage images" tab: the first
// camera's picture and a button that takes a still. The camera runs only
// while the panel is shown; where there is no camera a message says so.
class CCamWidget : public QWidget
{
    Q_OBJECT

public:
    CCamWidget(CAppSettings *settings, QWidget *parent);
    ~CCamWidget() override;

    // Whether the panel may look for cameras at all; tests switch it off so
    // that no device is opened.
    static void setCamerasEnabled(bool enabled);

    bool isRunning() const { return m_running; }
    QLabel *messageLabel() const { return m_message; }

public slots:
    void OnStartCam();
    void OnStopCam();
    void OnCapture();

signals:
    void imageCaptured(QImage *img);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CAppSettings *m_settings = nullptr;
    bool m_running = false;
    QCamera *m_camera = nullptr;
    QCameraImageCapture *m_capture = nullptr;
    QWidget *m_viewfinder = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_captureButton = nullptr;
    QImage m_lastImage;
};
