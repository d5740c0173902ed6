#include "ccamwidget.h"

#include "editinglog.h"
#include "statictranslate.h"

#include <QCamera>
#include <QCameraImageCapture>
#include <QCameraInfo>
#include <QCameraViewfinder>
#include <QLabel>
#include <QPushButton>

namespace {

bool &camerasEnabled()
{
    static bool enabled = true;
    return enabled;
}

} // namespace

void CCamWidget::setCamerasEnabled(bool enabled)
{
    camerasEnabled() = enabled;
}

CCamWidget::CCamWidget(CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    m_message = new QLabel(StaticTranslate::t(QStringLiteral("No camera found")), this);
    m_message->setAlignment(Qt::AlignCenter);
    m_captureButton = new QPushButton(StaticTranslate::t(QStringLiteral("Capture")), this);
    m_captureButton->setEnabled(false);
    connect(m_captureButton, &QPushButton::clicked, this, &CCamWidget::OnCapture);
}

CCamWidget::~CCamWidget()
{
    OnStopCam();
}

void CCamWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    OnStartCam();
}

void CCamWidget::hideEvent(QHideEvent *event)
{
    OnStopCam();
    QWidget::hideEvent(event);
}

void CCamWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int buttonHeight = 24;
    m_message->setGeometry(0, 0, width(), height() - buttonHeight - 6);
    if (m_viewfinder)
        m_viewfinder->setGeometry(0, 0, width(), height() - buttonHeight - 6);
    m_captureButton->setGeometry(0, height() - buttonHeight, 100, buttonHeight);
}

void CCamWidget::OnStartCam()
{
    if (m_running || !camerasEnabled())
        return;
    const QList<QCameraInfo> cameras = QCameraInfo::availableCameras();
    if (cameras.isEmpty()) {
        m_message->show();
        return;
    }
    if (!m_camera) {
        m_camera = new QCamera(cameras.first(), this);
        auto *finder = new QCameraViewfinder(this);
        m_viewfinder = finder;
        m_camera->setViewfinder(finder);
        m_capture = new QCameraImageCapture(m_camera, this);
        connect(m_capture, &QCameraImageCapture::imageCaptured, this,
                [this](int, const QImage &image) {
                    m_lastImage = image;
                    emit imageCaptured(&m_lastImage);
                });
        resizeEvent(nullptr);
    }
    m_message->hide();
    m_viewfinder->show();
    m_camera->setCaptureMode(QCamera::CaptureStillImage);
    m_camera->start();
    m_running = true;
    m_captureButton->setEnabled(true);
    qCDebug(lcEditing) << "camera started";
}

void CCamWidget::OnStopCam()
{
    m_running = false;
    if (m_camera)
        m_camera->stop();
    if (m_captureButton)
        m_captureButton->setEnabled(false);
}

void CCamWidget::OnCapture()
{
    if (m_running && m_capture && m_capture->isReadyForCapture())
        m_capture->capture();
}
