#pragma once

#include "camerabackend.h"

#include <QImage>
#include <QLabel>
#include <QStringList>

class QAction;
class QActionGroup;
class VideoWidgetSurface;

// The camera panel's viewfinder label and its camera: the available devices,
// the chosen one, start, stop and stills. The device's frames reach the
// label through a VideoWidgetSurface.
class Camera : public QLabel
{
    Q_OBJECT

public:
    explicit Camera(QWidget *parent);
    ~Camera() override;

    // The description of every available camera, in the platform's order.
    QStringList getDevicesName() const { return m_deviceNames; }
    QList<CameraDevice> devices() const { return m_devices; }
    // Makes the camera at index of the device list the one the label runs
    // from now on; a running camera stops. An index out of range does nothing.
    void setCamera(int index);
    // The index of the chosen camera; -1 without any.
    int cameraIndex() const { return m_index; }

    void startCamera();
    // Stops the camera and clears the picture.
    void stopCamera();
    void takeImage();
    bool isRunning() const;

    // One checkable action per camera, the default one checked; no menu
    // shows them.
    QActionGroup *deviceActions() const { return m_actions; }
    VideoWidgetSurface *surface() const { return m_surface; }
    CameraBackend *backend() const { return m_backend; }

public slots:
    // The image is lent for the emission only.
    void processCapturedImage(int requestId, const QImage &img);
    void displayCaptureError(const QString &errorString);
    void displayCameraError(const QString &errorString);
    void updateCameraDevice(QAction *action);

signals:
    // The image is lent for the duration of the call: read or copy it, never
    // free it.
    void imageCaptured(QImage *img);

private:
    CameraBackend *m_backend = nullptr;
    VideoWidgetSurface *m_surface = nullptr;
    QActionGroup *m_actions = nullptr;
    QList<CameraDevice> m_devices;
    QStringList m_deviceNames;
    int m_index = -1;
};
