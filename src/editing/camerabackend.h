#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAbstractVideoSurface;

// One camera the backend offers.
struct CameraDevice
{
    QString id; // what start() takes
    QString description; // what the user sees
    bool isDefault = false;
};

// The camera stack behind the camera panel: it lists the devices, runs one
// of them with its frames going to a video surface, and takes stills, which
// it hands over in memory (imageCaptured) without leaving a file behind.
// The program uses the Qt Multimedia backend; tests install one that serves
// pictures (setFactory).
class CameraBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The available cameras, in the platform's order.
    virtual QList<CameraDevice> devices() const = 0;
    // Runs the device with the given id, its frames going to surface (not
    // owned); a running device is stopped first. False when the device is
    // unknown.
    virtual bool start(const QString &deviceId, QAbstractVideoSurface *surface) = 0;
    virtual void stop() = 0;
    // The id of the running device; empty when stopped.
    virtual QString runningDevice() const = 0;
    // Asks the running device for a still; imageCaptured follows. Nothing
    // when stopped.
    virtual void takeImage() = 0;

    // The backend the panel uses. The factory set last makes it; without one
    // the Qt Multimedia backend is made. An empty factory restores that.
    using Factory = std::function<CameraBackend *(QObject *parent)>;
    static void setFactory(Factory factory);
    static CameraBackend *create(QObject *parent);

signals:
    void imageCaptured(const QImage &image);
    void cameraError(const QString &text);
    void captureError(const QString &text);
};

// A backend without devices.
class NoCameraBackend : public CameraBackend
{
    Q_OBJECT

public:
    using CameraBackend::CameraBackend;

    QList<CameraDevice> devices() const override { return {}; }
    bool start(const QString &, QAbstractVideoSurface *) override { return false; }
    void stop() override { }
    QString runningDevice() const override { return QString(); }
    void takeImage() override { }
};
