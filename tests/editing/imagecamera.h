/*
 * A test camera backend that serves fixed images: install() stores the device list in a static
 * list shared by every instance and sets the backend factory, so each backend the code under test
 * then creates is an ImageCamera, and the newest one is reachable through last(). start() presents
 * the device's frame once to the surface, and takeImage() later emits its still; starts() and
 * stillsAsked() count those calls.
 */
#pragma once

#include "camerabackend.h"

#include <QAbstractVideoSurface>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

// A camera stack for tests: each device serves one picture as its frames and
// another as its still. Install it with install(); the backend the panel
// made is then ImageCamera::last().
class ImageCamera : public CameraBackend
{
    Q_OBJECT

public:
    struct Device
    {
        CameraDevice device;
        QImage frame;
        QImage still;
    };

    explicit ImageCamera(QObject *parent)
        : CameraBackend(parent)
    {
        // lastMade is a QPointer, so last() gives null once that backend is destroyed.
        lastMade() = this;
    }

    static QList<Device> &served()
    {
        static QList<Device> list;
        return list;
    }
    static QPointer<ImageCamera> &lastMade()
    {
        static QPointer<ImageCamera> made;
        return made;
    }
    static ImageCamera *last() { return lastMade().data(); }
    static void install(const QList<Device> &devices)
    {
        served() = devices;
        CameraBackend::setFactory([](QObject *parent) { return new ImageCamera(parent); });
    }

    QList<CameraDevice> devices() const override
    {
        QList<CameraDevice> list;
        for (const Device &device : served())
            list.append(device.device);
        return list;
    }

    bool start(const QString &deviceId, QAbstractVideoSurface *surface) override
    {
        // Stopping first means a second start never leaves the old surface running.
        stop();
        for (const Device &device : served()) {
            if (device.device.id != deviceId)
                continue;
            m_running = deviceId;
            m_surface = surface;
            m_still = device.still;
            ++m_starts;
            const QVideoSurfaceFormat format(
                device.frame.size(),
                QVideoFrame::pixelFormatFromImageFormat(device.frame.format()));
            if (surface && surface->start(format))
                present(device.frame);
            // A known device counts as started even when the surface is null or rejects the
            // frame's format; only an unknown id gives false.
            return true;
        }
        return false;
    }
    void stop() override
    {
        if (m_surface && m_surface->isActive())
            m_surface->stop();
        m_surface = nullptr;
        m_running.clear();
    }
    QString runningDevice() const override { return m_running; }
    void takeImage() override
    {
        if (m_running.isEmpty())
            return;
        ++m_stillsAsked;
        const QImage still = m_still;
        // The still is copied and emitted from the event loop, so the caller sees it only after
        // returning, and a later start with another device cannot change it.
        QTimer::singleShot(0, this, [this, still] { emit imageCaptured(still); });
    }

    // Hands a frame to the running surface; false when none takes it.
    bool present(const QImage &frame)
    {
        return m_surface && m_surface->present(QVideoFrame(frame));
    }

    int starts() const { return m_starts; }
    int stillsAsked() const { return m_stillsAsked; }

private:
    QString m_running;
    QPointer<QAbstractVideoSurface> m_surface;
    QImage m_still;
    int m_starts = 0;
    int m_stillsAsked = 0;
};
