/*
 * Shows camera frames on a label as scaled pixmaps. start records the frame format and works out
 * where the picture fits in the panel. present checks each frame against that format and hands it
 * to refreshLabel, which maps the frame, draws it onto the label and unmaps it. stop clears the
 * current frame and the fitted rectangle.
 */
#include "videowidgetsurface.h"

#include <QLabel>
#include <QPixmap>
#include <QVideoSurfaceFormat>
#include <QWidget>

VideoWidgetSurface::VideoWidgetSurface(QWidget *widget, QLabel *label, QObject *parent)
    : QAbstractVideoSurface(parent)
    , m_widget(widget)
    , m_label(label)
{
}

QList<QVideoFrame::PixelFormat>
VideoWidgetSurface::supportedPixelFormats(QAbstractVideoBuffer::HandleType handleType) const
{
    // Only frames held in plain memory are offered, since refreshLabel reads their bytes directly.
    if (handleType != QAbstractVideoBuffer::NoHandle)
        return {};
    return { QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32,
             QVideoFrame::Format_ARGB32_Premultiplied, QVideoFrame::Format_RGB565,
             QVideoFrame::Format_RGB555 };
}

bool VideoWidgetSurface::start(const QVideoSurfaceFormat &format)
{
    const QImage::Format imageFormat
        = QVideoFrame::imageFormatFromPixelFormat(format.pixelFormat());
    const QSize size = format.frameSize();
    if (imageFormat == QImage::Format_Invalid || size.isEmpty())
        return false;
    m_imageFormat = imageFormat;
    m_imageSize = size;
    m_sourceRect = format.viewport();
    QAbstractVideoSurface::start(format);
    if (m_widget) {
        m_widget->updateGeometry();
        QSize fitted = format.sizeHint();
        // The hint is never enlarged. A 640x480 hint in a 320x320 panel becomes 320x240, and
        // moveCenter then places it 40 pixels from the top and from the bottom.
        fitted.scale(m_widget->size().boundedTo(fitted), Qt::KeepAspectRatio);
        m_targetRect = QRect(QPoint(0, 0), fitted);
        m_targetRect.moveCenter(m_widget->rect().center());
    }
    return true;
}

void VideoWidgetSurface::stop()
{
    m_currentFrame = QVideoFrame();
    m_targetRect = QRect();
    QAbstractVideoSurface::stop();
    if (m_widget)
        m_widget->update();
}

bool VideoWidgetSurface::present(const QVideoFrame &frame)
{
    // Both the pixel format and the frame size must match the format that start accepted.
    if (surfaceFormat().pixelFormat() != frame.pixelFormat()
        || surfaceFormat().frameSize() != frame.size()) {
        setError(IncorrectFormatError);
        stop();
        return false;
    }
    m_currentFrame = frame;
    refreshLabel();
    return true;
}

void VideoWidgetSurface::refreshLabel()
{
    // A frame that cannot be mapped is skipped, so the previous pixmap stays shown.
    if (!m_label || !m_currentFrame.map(QAbstractVideoBuffer::ReadOnly))
        return;
    // The image wraps the mapped bytes without copying them, so it is valid only until unmap.
    const QImage image(m_currentFrame.bits(), m_currentFrame.width(), m_currentFrame.height(),
                       m_currentFrame.bytesPerLine(),
                       QVideoFrame::imageFormatFromPixelFormat(m_currentFrame.pixelFormat()));
    QPixmap pixmap = QPixmap::fromImage(image).scaled(m_label->size(), Qt::KeepAspectRatio,
                                                      Qt::FastTransformation);
    // An unscaled pixmap may still share the frame's bytes, which are gone
    // once the frame is unmapped.
    if (pixmap.size() == image.size())
        pixmap = QPixmap::fromImage(image.copy());
    m_label->setPixmap(pixmap);
    m_currentFrame.unmap();
}
