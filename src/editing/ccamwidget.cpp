/*
 * Builds the viewfinder Camera, three round buttons at fixed positions and a device box whose
 * entry 0 is "none" and whose entry i is camera i-1. On, and any later change in the box, stop the
 * camera and run the chosen device; Off stops it; Capture asks for a still only while m_running is
 * set. The Camera's imageCaptured is forwarded unchanged as the panel's own signal, and
 * setCamerasEnabled decides, through the backend factory, which cameras every panel built later
 * sees.
 */
#include "ccamwidget.h"

#include "aweasomecombobox.h"
#include "aweasomepushbutton.h"
#include "camera.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "scalefactor.h"
#include "statictranslate.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

#include <cmath>

// Applies to backends created afterwards: an empty factory brings back the Qt Multimedia backend,
// and NoCameraBackend leaves the box with only "none".
void CCamWidget::setCamerasEnabled(bool enabled)
{
    if (enabled)
        CameraBackend::setFactory({});
    else
        CameraBackend::setFactory([](QObject *parent) { return new NoCameraBackend(parent); });
}

// Rounds the scale to two places and treats factors 70 to 75 as a narrow screen; such a screen at
// 1.00 or 0.77 is drawn as circle 1.5. Circle 1.0 sets only the circle scale. Circle 1.5 sets it
// with left -1 at factors 100 and 125, with left and top 0 on a narrow screen, and sets nothing
// otherwise. Any other value sets it with top -1. circleScale itself stays 1.0. Example: scale
// 0.77 at factor 75 gives circle 1.5 with all three flags.
CCamWidget::RoundLook CCamWidget::roundLook(double scale, int screenFactor)
{
    RoundLook look;
    const double rounded = std::round(scale * 100) / 100;
    const bool narrowScreen = screenFactor >= 70 && screenFactor <= 75;
    look.circle = scale;
    if (narrowScreen && (rounded == 1.0 || rounded == 0.77))
        look.circle = 1.5;
    // These are exact comparisons: a scale of 1.001 at factor 100 takes the last branch.
    if (look.circle == 1.0) {
        look.setCircleScale = true;
    } else if (look.circle == 1.5) {
        if (screenFactor == 100 || screenFactor == 125) {
            look.setCircleScale = look.setLeft = true;
            look.left = -1;
        } else if (narrowScreen) {
            look.setCircleScale = look.setLeft = look.setTop = true;
        }
    } else {
        look.setCircleScale = look.setTop = true;
        look.top = -1;
    }
    return look;
}

AweasomePushButton *CCamWidget::makeButton(int glyph, const char *colour, const QString &tip, int y)
{
    auto *button
        = new AweasomePushButton(this, fa::icon(glyph), QColor(QLatin1String(colour)), 0.8);
    // Every button sits in a 60 by 60 cell at x 330, to the right of the 326-pixel-wide
    // background; only y differs.
    button->setGeometry(330, y, 60, 60);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

CCamWidget::CCamWidget(CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    m_background = new QWidget(this);
    m_background->setGeometry(0, 0, 326, 246);
    m_camera = new Camera(this);
    m_camera->setGeometry(3, 3, 320, 240);
    connect(m_camera, &Camera::imageCaptured, this, &CCamWidget::imageCaptured);

    m_onButton = makeButton(61457, "#1D9E74", tr_("On"), 0);
    if (m_settings) {
        // The image replaces the glyph only when the file loads; without settings the glyph stays.
        const QPixmap icon(m_settings->knDataPath + QStringLiteral("images/camon.png"));
        if (!icon.isNull())
            m_onButton->setIcon(
                QIcon(icon.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    connect(m_onButton, &AweasomePushButton::clicked, this, &CCamWidget::OnStartCam);
    m_offButton = makeButton(61457, "#D61B19", tr_("Off"), 55);
    connect(m_offButton, &AweasomePushButton::clicked, this, &CCamWidget::OnStopCam);
    m_captureButton = makeButton(61488, "#B6B6B6", tr_("Capture"), 110);
    connect(m_captureButton, &AweasomePushButton::clicked, this, &CCamWidget::OnCaptureCam);

    m_deviceLabel = new QLabel(tr_("Camera:"), this);
    m_deviceLabel->setGeometry(0, 260, 80, 25);
    m_deviceLabel->setAlignment(Qt::AlignVCenter);
    m_deviceBox = new AweasomeComboBox(true, QStringLiteral("CCamWidget"), m_settings, this);
    m_deviceBox->setGeometry(85, 260, 240, 25);
    m_deviceBox->setEnablePopupFix(true);
    m_deviceBox->setPopupFixOption(1);

    if (m_settings && m_settings->style) {
        const CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, DlgEditor, WtMainSplitter);
        for (AweasomePushButton *button : { m_onButton, m_offButton, m_captureButton })
            style->setWidgetStyle(button, DlgEditor, WtButton);
        style->setWidgetStyle(m_background, DlgEditor, WtContainer);
        style->setWidgetStyle(m_deviceLabel, DlgEditor, WtLabel);
        style->setWidgetStyle(m_deviceBox, DlgEditor, WtComboBox);
        m_deviceBox->updateStyle();
    }
    // Appended after the style's sheet, so the black text rule comes last.
    m_deviceLabel->setStyleSheet(m_deviceLabel->styleSheet()
                                 + QStringLiteral("QLabel { color: black; }"));

    m_deviceBox->addItem(QStringLiteral("none"));
    m_deviceBox->addItems(m_camera->getDevicesName());
    // More than one entry means at least one camera, and the first camera is then selected.
    if (m_deviceBox->count() > 1)
        m_deviceBox->setCurrentIndex(1);
    // Connected only now, so that building the panel starts no camera.
    connect(m_deviceBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CCamWidget::OnStartCam);

    m_roundButtons = { m_captureButton, m_onButton, m_offButton };
    // Without settings the buttons are styled at scale 1.0.
    styleRoundButtons(m_settings ? m_settings->textScale : 1.0, getScaleFactor());
}

CCamWidget::~CCamWidget()
{
    // A panel destroyed while running stops its camera first.
    OnStopCam();
}

void CCamWidget::styleRoundButtons(double scale, int screenFactor)
{
    const RoundLook look = roundLook(scale, screenFactor);
    // Taken from the capture button's 60-pixel width: scale 1.0 gives 120.
    const int iconSide = int(scale * 2 * m_captureButton->width());
    for (AweasomePushButton *button : qAsConst(m_roundButtons)) {
        button->setEnableNativePaintEvent(false);
        button->setBackgroundColor(QColor(QStringLiteral("blue")));
        button->setIconSize(iconSide, iconSide);
        // The scale first: once the circle is on, each step paints the
        // circle icons again.
        if (look.setCircleScale)
            button->setIconCircleScale(look.circleScale);
        button->setIconCircleBackground(true, Qt::transparent, QColor(QStringLiteral("#ECECEC")));
        if (look.setLeft)
            button->setPaddingIconLeft(look.left);
        if (look.setTop)
            button->setPaddingIconTop(look.top);
        button->addStyleSheet(
            QStringLiteral("AweasomePushButton { padding-top: -2px; padding-left: 1px; }"));
        button->addStyleSheet(QStringLiteral("AweasomePushButton { border: none; }"));
        button->setIconAlignVertical(true);
    }
}

void CCamWidget::OnStartCam()
{
    OnStopCam();
    const int index = m_deviceBox->currentIndex();
    // An index of -1 (empty box) or 0 ("none") leaves the camera stopped, since it was stopped
    // above.
    if (index < 1)
        return;
    // The box lists "none" and then the cameras in the camera's order.
    m_camera->setCamera(index - 1);
    // m_running records the request that OnCaptureCam checks; the outcome of startCamera does not
    // change it.
    m_running = true;
    m_camera->startCamera();
}

void CCamWidget::OnStopCam()
{
    m_running = false;
    if (m_camera)
        m_camera->stopCamera();
}

void CCamWidget::OnCaptureCam()
{
    if (m_running)
        m_camera->takeImage();
}

void CCamWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Drawing PE_Widget lets the style sheet's background show on this plain QWidget subclass.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
