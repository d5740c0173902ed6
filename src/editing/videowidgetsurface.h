#pragma once

#include <QAbstractVideoSurface>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QVideoFrame>

class QLabel;
class QWidget;

// The camera's viewfinder: a video surface that shows each frame as a
// pixmap on a label, scaled to the label's size.
class VideoWidgetSurface : public QAbstractVideoSurface
{
    Q_OBJECT

public:
    // widget: the panel the picture belongs to; label: the label filled.
    VideoWidgetSurface(QWidget *widget, QLabel *label, QObject *parent = nullptr);

    // Frames without a handle, in RGB32, ARGB32, ARGB32 premultiplied,
    // RGB565 and RGB555; none for any other handle type.
    QList<QVideoFrame::PixelFormat>
    supportedPixelFormats(QAbstractVideoBuffer::HandleType handleType) const override;
    // Refuses a pixel format without an image format and an empty frame size.
    bool start(const QVideoSurfaceFormat &format) override;
    void stop() override;
    // Shows a frame of the running format; any other frame stops the surface
    // with IncorrectFormatError and leaves the label as it was.
    bool present(const QVideoFrame &frame) override;

    // Where the picture would sit in the panel: the format's size hint fitted
    // into the panel, centred. Empty while stopped.
    QRect targetRect() const { return m_targetRect; }
    QRect sourceRect() const { return m_sourceRect; }

private:
    void refreshLabel();

    QWidget *m_widget = nullptr;
    QLabel *m_label = nullptr;
    QImage::Format m_imageFormat = QImage::Format_Invalid;
    QSize m_imageSize;
    QRect m_sourceRect;
    QRect m_targetRect;
    QVideoFrame m_currentFrame;
};
