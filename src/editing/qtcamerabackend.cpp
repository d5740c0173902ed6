/*
 * Drives a Qt Multimedia camera for a viewfinder and for still capture. start checks that the
 * device is listed, builds or reuses a QCamera and its QCameraImageCapture through makeCamera, and
 * sends frames to the given surface. takeImage captures either to a buffer, matched with a preview
 * kept per request id, or to a temporary file. That file is tracked in m_pendingFiles until
 * deliverSavedFile or the error handler reads and removes it. Results reach callers through
 * imageCaptured, cameraError or captureError, and dropCamera tears everything down.
 */
#include "qtcamerabackend.h"

#include "editinglog.h"
#include "knpaths.h"

#include <QCamera>
#include <QCameraImageCapture>
#include <QCameraInfo>
#include <QFile>
#include <QUuid>
#include <QVideoFrame>

QtCameraBackend::QtCameraBackend(QObject *parent)
    : CameraBackend(parent)
{
}

QtCameraBackend::~QtCameraBackend()
{
    // Stops the camera and deletes any capture files still pending before the objects go.
    dropCamera();
}

QList<CameraDevice> QtCameraBackend::devices() const
{
    QList<CameraDevice> list;
    const QCameraInfo defaultCamera = QCameraInfo::defaultCamera();
    const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    // A device is marked default when its QCameraInfo equals the one Qt reports as default. The
    // device name serves as the id that start accepts.
    for (const QCameraInfo &info : cameras)
        list.append({ info.deviceName(), info.description(), info == defaultCamera });
    return list;
}

void QtCameraBackend::makeCamera(const QString &deviceId)
{
    // The previous camera, its capture object and their pending files go first, so at most one
    // camera is held.
    dropCamera();
    m_camera = new QCamera(deviceId.toUtf8(), this);
    m_device = deviceId;
    connect(m_camera, qOverload<QCamera::Error>(&QCamera::error), this,
            [this](QCamera::Error) { emit cameraError(m_camera->errorString()); });
    m_capture = new QCameraImageCapture(m_camera, this);
    // This is decided once per camera: whether stills arrive as buffers picks the path takeImage
    // follows.
    m_toBuffer = m_capture->isCaptureDestinationSupported(QCameraImageCapture::CaptureToBuffer);
    if (m_toBuffer)
        m_capture->setCaptureDestination(QCameraImageCapture::CaptureToBuffer);
    connect(m_capture, &QCameraImageCapture::imageCaptured, this,
            [this](int id, const QImage &preview) {
                if (m_toBuffer)
                    m_previews.insert(id, preview);
            });
    connect(m_capture, &QCameraImageCapture::imageAvailable, this,
            [this](int id, const QVideoFrame &frame) {
                // A frame that yields no image falls back to the preview stored under the same id.
                // The preview is dropped either way, so it is never used twice.
                QImage image = frame.image();
                if (image.isNull())
                    image = m_previews.value(id);
                m_previews.remove(id);
                emit imageCaptured(image);
            });
    connect(m_capture, &QCameraImageCapture::imageSaved, this, &QtCameraBackend::deliverSavedFile);
    connect(
        m_capture,
        qOverload<int, QCameraImageCapture::Error, const QString &>(&QCameraImageCapture::error),
        this, [this](int id, QCameraImageCapture::Error, const QString &text) {
            // On failure, the requested file, if any, is removed along with the preview, so a
            // failed capture leaves nothing behind.
            removeFile(m_pendingFiles.take(id));
            m_previews.remove(id);
            emit captureError(text);
        });
    m_camera->setCaptureMode(QCamera::CaptureStillImage);
}

void QtCameraBackend::dropCamera()
{
    stop();
    for (const QString &file : qAsConst(m_pendingFiles))
        removeFile(file);
    m_pendingFiles.clear();
    m_previews.clear();
    // The capture object is deleted before the camera it was built on.
    delete m_capture;
    m_capture = nullptr;
    delete m_camera;
    m_camera = nullptr;
    m_device.clear();
}

bool QtCameraBackend::start(const QString &deviceId, QAbstractVideoSurface *surface)
{
    stop();
    bool known = false;
    // Only a currently listed device can start. An unknown id returns false after the running
    // camera has already been stopped.
    for (const CameraDevice &device : devices())
        known = known || device.id == deviceId;
    if (!known)
        return false;
    // The same device keeps its camera; a new one is built only when the device changes.
    if (!m_camera || m_device != deviceId)
        makeCamera(deviceId);
    m_camera->setViewfinder(surface);
    m_camera->start();
    m_running = deviceId;
    qCDebug(lcEditing) << "camera started";
    return true;
}

void QtCameraBackend::stop()
{
    if (m_camera)
        m_camera->stop();
    m_running.clear();
}

void QtCameraBackend::takeImage()
{
    // Nothing is captured unless start succeeded and stop has not been called since.
    if (m_running.isEmpty() || !m_capture)
        return;
    if (m_toBuffer) {
        m_capture->capture();
        return;
    }
    // Never the platform's own picture folder: a private file, removed once
    // read.
    const QString file = KnPaths::tempFolder() + QStringLiteral("/camera-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
    const int id = m_capture->capture(file);
    // A negative id means the capture was refused, so no file is tracked.
    if (id >= 0)
        m_pendingFiles.insert(id, file);
}

void QtCameraBackend::deliverSavedFile(int requestId, const QString &fileName)
{
    // Ids missing from m_pendingFiles, such as those cleared by dropCamera, emit nothing.
    const QString asked = m_pendingFiles.take(requestId);
    if (asked.isEmpty())
        return;
    emit imageCaptured(takeSavedFile(asked, fileName));
}

QImage QtCameraBackend::takeSavedFile(const QString &asked, const QString &saved)
{
    // The picture is loaded before the file is removed. An unreadable file gives a null image,
    // which is still emitted.
    const QImage image(saved);
    removeFile(saved);
    if (asked != saved)
        removeFile(asked);
    return image;
}

void QtCameraBackend::removeFile(const QString &fileName)
{
    if (!fileName.isEmpty() && QFile::exists(fileName))
        QFile::remove(fileName);
}
