#pragma once

#include "camerabackend.h"

#include <QHash>
#include <QSet>

class QCamera;
class QCameraImageCapture;

// The camera stack of Qt Multimedia. A still is captured to a buffer where
// the platform offers it; else to a file in the program's private temporary
// folder, which is read and removed as soon as it is saved.
class QtCameraBackend : public CameraBackend
{
    Q_OBJECT

public:
    explicit QtCameraBackend(QObject *parent = nullptr);
    ~QtCameraBackend() override;

    QList<CameraDevice> devices() const override;
    bool start(const QString &deviceId, QAbstractVideoSurface *surface) override;
    void stop() override;
    QString runningDevice() const override { return m_running; }
    void takeImage() override;

    // The picture of a capture saved to a file: read from saved, after which
    // saved and the file asked for (when another) are removed.
    static QImage takeSavedFile(const QString &asked, const QString &saved);

private:
    void makeCamera(const QString &deviceId);
    void dropCamera();
    void deliverSavedFile(int requestId, const QString &fileName);
    static void removeFile(const QString &fileName);

    QCamera *m_camera = nullptr;
    QCameraImageCapture *m_capture = nullptr;
    QString m_device;
    QString m_running;
    bool m_toBuffer = false;
    // Files asked for by request, removed once read or failed.
    QHash<int, QString> m_pendingFiles;
    // Previews by request, used when a buffer carries no picture.
    QHash<int, QImage> m_previews;
};
