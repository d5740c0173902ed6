/*
 * A modal colour and background picker built from widgets at fixed positions. The current colour
 * lives only in m_hue, m_saturation and m_value. Every input (basic cell, spectrum click,
 * value-strip click, HSV or RGB spin box) writes those three values and redraws through draw(). It
 * then refreshes the other spin boxes while wireInputs(false) keeps their signals from feeding
 * back. In background mode slotSetGround loads a record, the image controls choose a placement,
 * and slotOk turns checkbox and radio state into mode. editBackground runs the whole cycle and
 * copies back only on acceptance.
 */
#include "ccolordialog.h"

#include "readablefiledialog.h"
#include "aweasomecheckbox.h"
#include "aweasomespinbox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlgwin.h"
#include "cmodlabel.h"
#include "colorpickermath.h"
#include "pagebackground.h"
#include "statictranslate.h"

#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The basic colours by row (6) and column (8).
const char *const kBasicColors[6][8] = {
    { "#FF8080", "#FFFF80", "#80FF80", "#00FF80", "#80FFFF", "#0080FF", "#FF80C0", "#FF80FF" },
    { "#FF0000", "#FFFF00", "#80FF00", "#00FF40", "#00FFFF", "#0080C0", "#8080C0", "#FF00FF" },
    { "#804040", "#FF8040", "#00FF00", "#008080", "#004080", "#8080FF", "#800040", "#FF0080" },
    { "#800000", "#FF8000", "#008000", "#008040", "#0000FF", "#0000A0", "#800080", "#8000FF" },
    { "#400000", "#804000", "#004000", "#004040", "#000080", "#000040", "#400040", "#400080" },
    { "#000000", "#808000", "#808040", "#808080", "#408080", "#C0C0C0", "#400040", "#FFFFFF" },
};

const char kFrameStyle[] = "border-width: 1px; border-style: solid; border-color: #000000;";

QLabel *makeLabel(const QString &text, const QRect &geometry, Qt::Alignment align, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(align);
    return label;
}

} // namespace

CColorDialog::CColorDialog(CAppSettings *settings, bool colorOnly, QWidget *parent)
    : UserWaitDialog(parent)
    , m_settings(settings)
    , m_colorOnly(colorOnly)
{
    // Equal minimum and maximum fix the window at 465 by 325, the area that the absolute
    // geometries in buildWidgets are laid out for.
    resize(465, 325);
    setMinimumSize(465, 325);
    setMaximumSize(465, 325);
    setWindowFlags(Qt::Tool);
    setWindowTitle(StaticTranslate::t(colorOnly ? QStringLiteral("Select Color")
                                                : QStringLiteral("Background")));
    setProperty("CColorDialog_", true);
    setStyleSheet(styleSheet()
                  + QStringLiteral("CColorDialog[CColorDialog_=true] { background: white; }"));

    // Must run before the hide and connect calls below, which dereference the widget pointers it
    // creates.
    buildWidgets();

    // Both images are built once. draw() copies the spectrum into a fresh pixmap each time, so the
    // crosshair is never painted onto m_spectrum itself.
    m_spectrum = ColorPicker::spectrumImage();
    m_crosshair = ColorPicker::crosshairImage();

    // The image controls are only hidden. Their connections below are still made, and
    // slotAddImage(false) still disables them.
    if (m_colorOnly) {
        m_addImage->hide();
        m_imageCaption->hide();
        m_imageFrame->hide();
        m_openImage->hide();
        m_oneToOne->hide();
        m_fitSize->hide();
    }

    // qOverload picks the cells' QColor& signal; the spectrum and strip use the QPoint overload of
    // the same name.
    for (CModLabel *cell : qAsConst(m_cells))
        connect(cell, qOverload<QColor &>(&CModLabel::signalClick), this,
                &CColorDialog::slotSelBasicColor);
    connect(m_okButton, &QPushButton::clicked, this, &CColorDialog::slotOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &CColorDialog::slotCancel);
    connect(m_addImage, &AweasomeCheckBox::clicked, this, &CColorDialog::slotAddImage);
    connect(m_openImage, &QPushButton::clicked, this, &CColorDialog::slotLoadImage);
    connect(m_oneToOne, &QRadioButton::clicked, this, &CColorDialog::slotSetImage);
    connect(m_fitSize, &QRadioButton::clicked, this, &CColorDialog::slotSetImage);
    wireInputs(true);
    // Disables the image controls until slotSetGround or a click on Add Image turns them on.
    slotAddImage(false);
    // Fills all six spin boxes from the defaults 179, 127, 127 and draws.
    slotUpdate();
}

void CColorDialog::buildWidgets()
{
    makeLabel(StaticTranslate::t(QStringLiteral("Basic colors")), QRect(10, 2, 160, 20),
              Qt::AlignLeft | Qt::AlignVCenter, this);
    // n runs column-first, so n = 13 gives column 2 and row 1, which places the cell at x 9 + 52 =
    // 61 and y 25 + 22 = 47.
    for (int n = 0; n < 48; ++n) {
        const int column = n / 6;
        const int row = n % 6;
        const QColor cellColor = QColor(QLatin1String(kBasicColors[row][column]));
        auto *cell = new CModLabel(this);
        cell->setGeometry(9 + 26 * column, 25 + 22 * row, 19, 16);
        cell->cellColor = cellColor.rgba();
        cell->setStyleSheet(QStringLiteral("background-color : rgb(")
                            + QString::number(cellColor.red()) + QStringLiteral(", ")
                            + QString::number(cellColor.green()) + QStringLiteral(", ")
                            + QString::number(cellColor.blue()) + QStringLiteral("); ")
                            + QLatin1String(kFrameStyle));
        m_cells << cell;
    }

    m_spectrumLabel = new CModLabel(this);
    // Click positions go through ColorPicker::hueAtX and levelAtY, so the label's size has to
    // match ColorPicker's spectrum constants.
    m_spectrumLabel->setGeometry(229, 8, ColorPicker::kSpectrumWidth, ColorPicker::kSpectrumHeight);
    m_stripLabel = new CModLabel(this);
    m_stripLabel->setGeometry(435, 8, 22, ColorPicker::kSpectrumHeight);
    m_swatch = new QLabel(this);
    m_swatch->setGeometry(229, 202, 28, 83);
    m_swatch->setStyleSheet(QLatin1String(kFrameStyle));

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const QString colon = QStringLiteral(":");
    makeLabel(StaticTranslate::t(QStringLiteral("Hue")) + colon, QRect(240, 207, 50, 25), right,
              this);
    makeLabel(StaticTranslate::t(QStringLiteral("Sat")) + colon, QRect(240, 237, 50, 25), right,
              this);
    makeLabel(StaticTranslate::t(QStringLiteral("Val")) + colon, QRect(240, 269, 50, 25), right,
              this);

    // Every spin box uses the dialog's prefix and a range starting at 0. The maximums, 359 for hue
    // and 255 for the rest, match QColor's HSV and RGB ranges.
    auto makeSpin = [this](const QRect &geometry, int maximum) {
        auto *spin = new AweasomeSpinBox(QStringLiteral("CColorDialog"), m_settings, this);
        spin->setGeometry(geometry);
        spin->setRange(0, maximum);
        return spin;
    };
    m_hueSpin = makeSpin(QRect(295, 202, 57, 25), 359);
    m_saturationSpin = makeSpin(QRect(295, 232, 57, 25), 255);
    m_valueSpin = makeSpin(QRect(295, 262, 57, 25), 255);

    makeLabel(StaticTranslate::t(QStringLiteral("Red:")), QRect(347, 207, 50, 25), right, this);
    makeLabel(StaticTranslate::t(QStringLiteral("Green:")), QRect(347, 237, 50, 25), right, this);
    makeLabel(StaticTranslate::t(QStringLiteral("Blue:")), QRect(347, 269, 50, 25), right, this);
    m_redSpin = makeSpin(QRect(402, 202, 57, 25), 255);
    m_greenSpin = makeSpin(QRect(402, 232, 57, 25), 255);
    m_blueSpin = makeSpin(QRect(402, 262, 57, 25), 255);

    m_okButton = new QPushButton(StaticTranslate::t(QStringLiteral("OK")), this);
    m_okButton->setGeometry(290, 295, 74, 21);
    m_cancelButton = new QPushButton(StaticTranslate::t(QStringLiteral("Cancel")), this);
    m_cancelButton->setGeometry(374, 295, 74, 21);
    // Without settings or a style object the buttons keep Qt's default look.
    if (m_settings && m_settings->style) {
        m_settings->style->setWidgetStyle(m_okButton, DialogsID(5), WidgetType(23));
        m_settings->style->setWidgetStyle(m_cancelButton, DialogsID(5), WidgetType(24));
    }

    // Caption and frame share one rectangle, and the frame, created later, stacks above the
    // caption.
    m_imageCaption = makeLabel(StaticTranslate::t(QStringLiteral("Preview")),
                               QRect(10, 160, 100, 110), Qt::AlignCenter, this);
    m_imageFrame = new QLabel(this);
    m_imageFrame->setGeometry(10, 160, 100, 110);
    m_imageFrame->setStyleSheet(QLatin1String(kFrameStyle));
    m_addImage = new AweasomeCheckBox(StaticTranslate::t(QStringLiteral("Add Image")), this);
    m_addImage->setGeometry(120, 170, 110, 20);
    m_openImage = new QPushButton(StaticTranslate::t(QStringLiteral("Open Image")), this);
    m_openImage->setGeometry(120, 195, 100, 21);
    m_oneToOne = new QRadioButton(StaticTranslate::t(QStringLiteral("1:1")), this);
    m_oneToOne->setGeometry(120, 223, 110, 20);
    m_fitSize = new QRadioButton(StaticTranslate::t(QStringLiteral("Fit Size")), this);
    m_fitSize->setGeometry(120, 248, 110, 20);
    // These are the dialog's only radio buttons and share a parent, so Qt's auto-exclusivity keeps
    // one checked, starting with Fit Size.
    m_fitSize->setChecked(true);
}

// Connects or disconnects every input that writes the colour state. Callers put false before and
// true after their programmatic setValue calls, so refreshed spin boxes do not re-enter slotStHSV
// or slotStRGB. Connections are not unique, so each true after the constructor needs a preceding
// false, or a slot would run twice per change.
void CColorDialog::wireInputs(bool on)
{
    if (on) {
        connect(m_spectrumLabel, qOverload<QPoint>(&CModLabel::signalClick), this,
                &CColorDialog::slotClickSpector);
        connect(m_stripLabel, qOverload<QPoint>(&CModLabel::signalClick), this,
                &CColorDialog::slotClickSpectorLine);
    } else {
        disconnect(m_spectrumLabel, qOverload<QPoint>(&CModLabel::signalClick), this,
                   &CColorDialog::slotClickSpector);
        disconnect(m_stripLabel, qOverload<QPoint>(&CModLabel::signalClick), this,
                   &CColorDialog::slotClickSpectorLine);
    }
    for (AweasomeSpinBox *spin : { m_hueSpin, m_saturationSpin, m_valueSpin }) {
        if (on)
            connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &CColorDialog::slotStHSV);
        else
            disconnect(spin, qOverload<int>(&QSpinBox::valueChanged), this,
                       &CColorDialog::slotStHSV);
    }
    for (AweasomeSpinBox *spin : { m_redSpin, m_greenSpin, m_blueSpin }) {
        if (on)
            connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &CColorDialog::slotStRGB);
        else
            disconnect(spin, qOverload<int>(&QSpinBox::valueChanged), this,
                       &CColorDialog::slotStRGB);
    }
}

void CColorDialog::draw()
{
    QPixmap spectrum = QPixmap::fromImage(m_spectrum);
    {
        QPainter painter(&spectrum);
        painter.drawImage(ColorPicker::crosshairAt(m_hue, m_saturation), m_crosshair);
    }
    m_spectrumLabel->setPixmap(spectrum);
    m_stripLabel->setPixmap(
        QPixmap::fromImage(ColorPicker::valueStripImage(m_hue, m_saturation, m_value)));
    QPixmap swatch(28, 83);
    swatch.fill(QColor::fromHsv(m_hue, m_saturation, m_value));
    m_swatch->setPixmap(swatch);
}

// An invalid colour leaves the state unchanged. For a grey, Qt reports hue -1. The hue spin box
// then shows it clamped to 0, while m_hue stays -1 until a spin box edit reads the spin values
// back.
void CColorDialog::takeHsv(const QColor &color)
{
    if (color.isValid())
        color.getHsv(&m_hue, &m_saturation, &m_value);
}

// Redraws but leaves the spin boxes as they were; slotUpdate refreshes them.
void CColorDialog::slotSetColor(QColor color)
{
    takeHsv(color);
    draw();
}

// With an image, modes 1 and 2 tick Add Image, modes 2 and 4 select Fit Size, and modes 1 and 3
// select 1:1. Any other mode leaves checkbox and radios untouched, and mode 3 leaves Add Image as
// it was. Without an image none of these controls change and no preview is set.
void CColorDialog::slotSetGround(background &gro)
{
    color = gro.color;
    image = gro.image;
    mode = gro.mode;
    takeHsv(color);
    draw();
    if (!image.isNull()) {
        if (mode == 1 || mode == 2) {
            m_addImage->setChecked(true);
            slotAddImage(true);
        }
        if (mode >= 1 && mode <= 4) {
            const bool fit = mode == 2 || mode == 4;
            m_fitSize->setChecked(fit);
            m_oneToOne->setChecked(!fit);
        }
        slotSetImage();
    }
    slotUpdate();
}

void CColorDialog::slotUpdate()
{
    const QColor current = QColor::fromHsv(m_hue, m_saturation, m_value);
    wireInputs(false);
    m_redSpin->setValue(current.red());
    m_greenSpin->setValue(current.green());
    m_blueSpin->setValue(current.blue());
    m_hueSpin->setValue(m_hue);
    m_saturationSpin->setValue(m_saturation);
    m_valueSpin->setValue(m_value);
    wireInputs(true);
    draw();
}

// Only hue and saturation change; the level picked on the value strip is kept.
void CColorDialog::slotClickSpector(QPoint pos)
{
    m_hue = ColorPicker::hueAtX(pos.x());
    m_saturation = ColorPicker::levelAtY(pos.y());
    slotUpdate();
}

void CColorDialog::slotClickSpectorLine(QPoint pos)
{
    m_value = ColorPicker::levelAtY(pos.y());
    slotUpdate();
}

void CColorDialog::slotSelBasicColor(QColor &color)
{
    takeHsv(color);
    slotUpdate();
}

// Converts the RGB spin values through ColorPicker::rgbToHsv straight into the state, then
// refreshes only the HSV spin boxes, so the RGB ones keep what the user entered.
void CColorDialog::slotStRGB()
{
    ColorPicker::rgbToHsv(m_redSpin->value(), m_greenSpin->value(), m_blueSpin->value(), m_hue,
                          m_saturation, m_value);
    draw();
    wireInputs(false);
    m_hueSpin->setValue(m_hue);
    m_saturationSpin->setValue(m_saturation);
    m_valueSpin->setValue(m_value);
    wireInputs(true);
    draw();
}

void CColorDialog::slotStHSV()
{
    m_hue = m_hueSpin->value();
    m_saturation = m_saturationSpin->value();
    m_value = m_valueSpin->value();
    draw();
    // Hue 0, saturation 255 and value 255 put red 255, green 0 and blue 0 into the RGB spin boxes.
    const QColor current = QColor::fromHsv(m_hue, m_saturation, m_value);
    wireInputs(false);
    m_redSpin->setValue(current.red());
    m_greenSpin->setValue(current.green());
    m_blueSpin->setValue(current.blue());
    wireInputs(true);
    draw();
}

// Enables or disables but never shows, so the controls hidden in colour-only mode stay hidden.
void CColorDialog::slotAddImage(bool isChecked)
{
    m_imageCaption->setEnabled(isChecked);
    m_imageFrame->setEnabled(isChecked);
    m_openImage->setEnabled(isChecked);
    m_oneToOne->setEnabled(isChecked);
    m_fitSize->setEnabled(isChecked);
}

void CColorDialog::slotLoadImage()
{
    const QString path = ReadableFileDialog::getOpenFileName(
        this, tr("Open File"), imageFolder,
        QStringLiteral("Image Files (*.png *.jpg *.jpeg *.tiff *.tif *.bmp)"));
    // An empty path means the file dialog was cancelled; raise() brings this dialog back to the
    // front.
    if (path.isEmpty()) {
        raise();
        return;
    }
    image = ColorPicker::fittedBackgroundImage(QImage(path));
    slotSetImage();
}

// Without an image the preview is left as it is. 1:1 shows the image at its own size, while Fit
// Size stretches it to the frame and ignores its aspect ratio.
void CColorDialog::slotSetImage()
{
    if (image.isNull())
        return;
    if (m_oneToOne->isChecked())
        m_imageFrame->setPixmap(QPixmap::fromImage(image));
    else if (m_fitSize->isChecked())
        m_imageFrame->setPixmap(QPixmap::fromImage(
            image.scaled(m_imageFrame->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void CColorDialog::slotOk()
{
    color = QColor::fromHsv(m_hue, m_saturation, m_value);
    // mode stays 0 while the missing-image warning keeps the dialog open; a later Cancel sets 255.
    mode = 0;
    if (m_addImage->isChecked() && image.isNull()) {
        CInfoDlgWin::showInfoMessageBox(StaticTranslate::t(QStringLiteral("Warning")),
                                        StaticTranslate::t(QStringLiteral("Image not selected")),
                                        m_settings, this);
        return;
    }
    // ColorPicker::acceptedMode turns the checkbox and radio state into the stored mode.
    mode = quint8(ColorPicker::acceptedMode(m_addImage->isChecked(), m_oneToOne->isChecked()));
    accept();
}

void CColorDialog::slotCancel()
{
    reject();
}

// Setting 255 before QDialog::reject lets callers of exec() tell a cancel from an accept. The
// qualified call skips any reject of UserWaitDialog.
void CColorDialog::reject()
{
    mode = 255;
    QDialog::reject();
}

// slotSetGround already ends in slotUpdate, so the second call only refills the spin boxes. With
// null settings the image folder is "/cards/". The record changes only if exec() returns Accepted
// and mode is not 255.
bool CColorDialog::editBackground(CAppSettings *settings, background &record, QWidget *parent)
{
    CColorDialog dialog(settings, false, parent);
    dialog.slotSetGround(record);
    dialog.slotUpdate();
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.imageFolder = (settings ? settings->knDataPath : QString()) + QStringLiteral("/cards/");
    if (dialog.exec() != QDialog::Accepted || dialog.mode == 255)
        return false;
    record.color = dialog.color;
    record.image = dialog.image;
    record.mode = dialog.mode;
    return true;
}
