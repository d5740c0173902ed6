/*
 * Wraps a CameraBackend from CameraBackend::create behind the viewfinder label. The constructor
 * reads the device list once, makes one checkable action per device and picks the starting index.
 * setCamera and the actions only record an index; startCamera then runs that device's id, with
 * frames going to the VideoWidgetSurface. Stills and errors come back from the backend as signals:
 * stills are re-emitted as a pointer to a local copy, and errors open a warning box through
 * UserWaitDialog.
 */
#include "camera.h"

#include "userwaitdialog.h"
#include "videowidgetsurface.h"

#include <QAction>
#include <QActionGroup>
#include <QMessageBox>

Camera::Camera(QWidget *parent)
    : QLabel(parent)
{
    m_backend = CameraBackend::create(this);
    m_devices = m_backend->devices();
    m_actions = new QActionGroup(this);
    m_actions->setExclusive(true);
    // The first device is chosen by default, or -1 when there are none; each device flagged as
    // default overrides it, so with several defaults the last one wins.
    int chosen = m_devices.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_devices.size(); ++i) {
        const CameraDevice &device = m_devices.at(i);
        m_deviceNames.append(device.description);
        auto *action = new QAction(device.description, m_actions);
        action->setCheckable(true);
        // The action carries its device's index, which updateCameraDevice passes to setCamera.
        action->setData(i);
        if (device.isDefault) {
            action->setChecked(true);
            chosen = i;
        }
    }
    connect(m_actions, &QActionGroup::triggered, this, &Camera::updateCameraDevice);
    m_surface = new VideoWidgetSurface(parentWidget(), this, this);
    connect(m_backend, &CameraBackend::imageCaptured, this,
            [this](const QImage &image) { processCapturedImage(0, image); });
    connect(m_backend, &CameraBackend::cameraError, this, &Camera::displayCameraError);
    connect(m_backend, &CameraBackend::captureError, this, &Camera::displayCaptureError);
    // Without devices chosen is -1, which setCamera rejects, so m_index stays -1 and startCamera
    // does nothing.
    setCamera(chosen);
}

Camera::~Camera()
{
    m_backend->stop();
}

void Camera::setCamera(int index)
{
    if (index < 0 || index >= m_devices.size())
        return;
    if (isRunning())
        stopCamera();
    m_index = index;
}

void Camera::updateCameraDevice(QAction *action)
{
    if (action)
        setCamera(action->data().toInt());
}

void Camera::startCamera()
{
    if (m_index >= 0)
        m_backend->start(m_devices.at(m_index).id, m_surface);
}

void Camera::stopCamera()
{
    m_backend->stop();
    if (m_surface->isActive())
        m_surface->stop();
    clear();
}

void Camera::takeImage()
{
    m_backend->takeImage();
}

bool Camera::isRunning() const
{
    return !m_backend->runningDevice().isEmpty();
}

void Camera::processCapturedImage(int, const QImage &img)
{
    // The copy lives until the emission returns, which is why receivers may only borrow the
    // pointer.
    QImage lent = img;
    emit imageCaptured(&lent);
}

// The camera's errors come as signals, also while a formula pass serves the
// window's events: the box is a wait for the user.
void Camera::displayCaptureError(const QString &errorString)
{
    QMessageBox box(QMessageBox::Warning, tr("Image Capture Error"), errorString, QMessageBox::Ok,
                    this);
    UserWaitDialog::execStock(&box);
}

void Camera::displayCameraError(const QString &errorString)
{
    QMessageBox box(QMessageBox::Warning, tr("Camera error"), errorString, QMessageBox::Ok, this);
    UserWaitDialog::execStock(&box);
}
