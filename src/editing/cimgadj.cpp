/*
 * Builds the Edit Image dialog's content and carries out its edits. A page list on the left picks
 * one of five pages in a stacked widget. changePage maps the chosen row to an operation and copies
 * each result buffer into its source, so the work done on one page is the base for the next.
 * Colour sliders drive processImage, which applies a CIPEffects call from source to result: on the
 * preview at every change, and on the full picture once the slider is let go. Flips, turns and
 * crops change both pairs at once. A failed allocation ends in the numbered memory box, and in
 * some paths also closes the host window with result -1.
 */
#include "cimgadj.h"

#include "appwindowhooks.h"
#include "aweasomecheckbox.h"
#include "aweasomelistwidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlgwin.h"
#include "cipeffects.h"
#include "editinglog.h"
#include "imagehelpers.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSlider>
#include <QStackedWidget>

#include <cmath>
#include <memory>
#include <new>

namespace {

// The longest side, in pixels, that a preview may have; buildPreview passes it as both bounds to
// calcFitScale.
constexpr int PreviewSide = 800;

// The page-list rows: caption, icon file and operation, in list order.
struct PageRow
{
    const char *caption;
    const char *icon;
    int operation;
};
// Row i of the page list opens page i of the stack, because buildPages adds the pages in this same
// order. The operation values are therefore not in row order: row 3 is OpRGB, which is 0.
constexpr PageRow PageRows[] = {
    { "Crop image", "iad5.png", CImgAdj::OpCrop },
    { "Rotate and Flip", "iad2.png", CImgAdj::OpRotate },
    { "Brightness and Contrast", "iad1.png", CImgAdj::OpBrightness },
    { "RGB", "iad3.png", CImgAdj::OpRGB },
    { "HSV", "iad4.png", CImgAdj::OpHSV },
};

// Builds the preview pair of full: at most 800 x 800, never enlarged, drawn
// with smooth scaling. Raises std::bad_alloc and then changes nothing.
void buildPreview(const CRAWImage &full, CRAWImage &source, CRAWImage &result)
{
    // An empty picture leaves source and result untouched.
    if (full.isEmpty())
        return;
    int offX = 0;
    int offY = 0;
    const double scale
        = calcFitScale(full.width(), full.height(), PreviewSide, PreviewSide, offX, offY);
    QSize size(full.width(), full.height());
    // The size is only reduced, never enlarged. If the fit scale is 0.5, a 1600 x 1200 picture
    // becomes 800 x 600, while a scale of 1 or more keeps the original size.
    if (scale < 1)
        size = QSize(int(full.width() * scale), int(full.height() * scale));
    // Truncation can give a zero side for a very thin picture. At a scale of 0.2, a 4000 x 1
    // picture gives 800 x 0, which becomes 800 x 1.
    size = size.expandedTo(QSize(1, 1));
    QImage scaled(size, QImage::Format_ARGB32);
    if (scaled.isNull())
        throw std::bad_alloc();
    // The white fill shows through transparent pixels when the picture is drawn over it.
    scaled.fill(Qt::white);
    {
        const std::unique_ptr<QImage> view(full.toQImage());
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), *view);
    }
    CRAWImage newSource;
    CRAWImage newResult;
    newSource.fromQImage(&scaled, false);
    newResult.CopyFrom(&newSource);
    // Both buffers are swapped in only after every allocation above has succeeded, so an exception
    // leaves the caller's pair as it was.
    source.swap(newSource);
    result.swap(newResult);
}

} // namespace

CImgAdj::CImgAdj(QWidget *parent, CStorage *storage, CAppSettings *settings)
    : QWidget(parent)
    , m_settings(settings)
    , m_storage(storage)
    , m_smallFont(QStringLiteral("Arial"), 7, 50)
{
    // Mouse move events arrive even when no button is held.
    setMouseTracking(true);
    buildPages();
    // Must follow buildPages, because it styles the widgets created there.
    styleWidgets();
    if (QWidget *host = parentWidget()) {
        host->setWindowTitle(tr_("Edit Image"));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                             | Qt::WindowCloseButtonHint);
        host->resize(800, 640);
        // The host window gets a fixed size of 800 x 640, the same as this widget.
        host->setFixedSize(800, 640);
    }
    resize(800, 640);
}

CImgAdj::~CImgAdj() = default;

void CImgAdj::buildPages()
{
    m_pageList = new AweasomeListWidget(m_settings, QStringLiteral("CImgAdj"), this);
    m_pageList->setMaximumWidth(250);
    m_pageList->setIconSize(QSize(24, 24));
    m_pageList->setMovement(QListView::Static);
    m_pageList->setSpacing(1);
    m_pageList->setProperty("contentsWidget", true);
    m_pages = new QStackedWidget(this);
    for (const PageRow &row : PageRows) {
        const QString iconPath
            = m_settings ? m_settings->imagesPath + QLatin1String(row.icon) : QString();
        auto *item = new QListWidgetItem(m_pageList);
        item->setText(tr_(row.caption));
        if (!iconPath.isEmpty() && QFile::exists(iconPath))
            item->setIcon(QIcon(iconPath));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    m_pages->addWidget(buildCropPage());
    m_pages->addWidget(buildRotatePage());
    m_pages->addWidget(buildSliderPage({ Brightness, Contrast }, 10, 90));
    m_pages->addWidget(buildSliderPage({ Red, Green, Blue }, 10, 70));
    m_pages->addWidget(buildSliderPage({ Hue, Saturation, Lightness }, 6, 82));
    // Index 4 is the HSV page, the last row of PageRows. The mode radios and the Colorize box are
    // placed to the right of its sliders.
    QWidget *hsv = m_pages->widget(4);
    m_free = new QRadioButton(tr_("Free"), hsv);
    m_free->setGeometry(360, 10, 100, 20);
    m_grey = new QRadioButton(tr_("Greyscale"), hsv);
    m_grey->setGeometry(360, 35, 100, 20);
    m_sepia = new QRadioButton(tr_("Sepia"), hsv);
    m_sepia->setGeometry(360, 60, 100, 20);
    m_colorize = new AweasomeCheckBox(tr_("Colorize"), hsv);
    m_colorize->setGeometry(360, 85, 230, 24);
    connect(m_free, &QRadioButton::clicked, this, &CImgAdj::OnHSVFree);
    connect(m_grey, &QRadioButton::clicked, this, &CImgAdj::OnHSVGrey);
    connect(m_sepia, &QRadioButton::clicked, this, &CImgAdj::OnHSVSepia);
    connect(m_colorize, &QAbstractButton::clicked, this, &CImgAdj::OnRepaint);

    // The first row is made current before currentItemChanged is connected. Construction therefore
    // does not run changePage, and m_operation stays OpNone until another row is chosen.
    m_pageList->setCurrentRow(0);
    m_pageList->item(0)->setSelected(true);
    connect(m_pageList, &QListWidget::currentItemChanged, this, &CImgAdj::changePage);

    m_ok = new QPushButton(tr_("Ok"), this);
    m_cancel = new QPushButton(tr_("Cancel"), this);
    connect(m_ok, &QPushButton::clicked, this, &CImgAdj::OnOk);
    connect(m_cancel, &QPushButton::clicked, this, &CImgAdj::OnCancel);
}

QWidget *CImgAdj::buildCropPage()
{
    auto *page = new QWidget;
    m_sizeLabel = new QLabel(page);
    m_sizeLabel->setGeometry(10, 10, 100, 25);
    m_sizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sizeLabel->setFont(m_smallFont);
    auto *crop = new QPushButton(tr_("Crop"), page);
    crop->setGeometry(10, 40, 80, 20);
    connect(crop, &QPushButton::clicked, this, &CImgAdj::OnBut61);
    m_toolButtons.append(crop);
    return page;
}

QWidget *CImgAdj::buildRotatePage()
{
    auto *page = new QWidget;
    struct Tool
    {
        const char *caption;
        QRect geometry;
        void (CImgAdj::*slot)();
    };
    const Tool tools[] = {
        { "FlipH", QRect(10, 15, 48, 20), &CImgAdj::OnBut51 },
        { "FlipV", QRect(80, 15, 48, 20), &CImgAdj::OnBut52 },
        { "Rotate CW", QRect(150, 15, 100, 20), &CImgAdj::OnBut54 },
        { "Rotate CCW", QRect(270, 15, 100, 20), &CImgAdj::OnBut55 },
    };
    for (const Tool &tool : tools) {
        auto *button = new QPushButton(tr_(tool.caption), page);
        button->setGeometry(tool.geometry);
        connect(button, &QPushButton::clicked, this, tool.slot);
        m_toolButtons.append(button);
    }
    return page;
}

QWidget *CImgAdj::buildSliderPage(const QList<Slider> &sliders, int labelX, int sliderX)
{
    static const char *const titles[SliderCount]
        = { "Red", "Green", "Blue", "Hue", "Saturation", "Lightness", "Brightness", "Contrast" };
    auto *page = new QWidget;
    for (int i = 0; i < sliders.size(); ++i) {
        // Each slider row is 43 pixels below the previous one. For i = 1, the slider sits at y 55,
        // its label at 60 and its scale at 43.
        const int y = 12 + i * 43;
        const QString title = tr_(titles[sliders[i]]);
        auto *label = new QLabel(title + QLatin1Char(':'), page);
        label->move(labelX, 17 + i * 43);
        m_sliderLabels.append(label);
        makeSlider(sliders[i], title, page, sliderX, y);
    }
    return page;
}

QSlider *CImgAdj::makeSlider(Slider which, const QString &title, QWidget *page, int x, int y)
{
    auto *slider = new QSlider(Qt::Horizontal, page);
    slider->setObjectName(title);
    // Each effect adds an offset to the slider's -100 .. 100 value, so the position 0 set here is
    // the middle of the range each effect receives.
    slider->setRange(-100, 100);
    slider->setPageStep(10);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setValue(0);
    slider->setGeometry(x, y, 230, 24);
    connect(slider, &QSlider::valueChanged, this, &CImgAdj::OnSliderValChanged);
    connect(slider, &QSlider::sliderPressed, this, &CImgAdj::OnSliderPressed);
    connect(slider, &QSlider::sliderReleased, this, &CImgAdj::OnSliderReleased);
    QLabel *scale[21];
    // The scale labels are parented to the page, which owns and deletes them. The local array only
    // receives the pointers.
    CreateIndicators(scale, page, x, y - 12, 230);
    m_sliders[which] = slider;
    return slider;
}

void CImgAdj::styleWidgets()
{
    // Without settings or a style, the widgets keep Qt's default look.
    if (!m_settings || !m_settings->style)
        return;
    const CAppStyle *style = m_settings->style;
    style->setWidgetStyle(this, DlgEditor, WtContent);
    style->setWidgetStyle(m_pageList, DlgEditor, WtEditorList);
    style->setWidgetStyle(m_pages, DlgEditor, WtLabel);
    for (QLabel *label : qAsConst(m_sliderLabels))
        style->setWidgetStyle(label, DlgEditor, WtLabel);
    for (QPushButton *button : qAsConst(m_toolButtons))
        style->setWidgetStyle(button, DlgEditor, WtButton);
    style->setWidgetStyle(m_ok, DlgEditor, WtAcceptButton);
    style->setWidgetStyle(m_cancel, DlgEditor, WtRejectButton);
    m_pageList->addStylesheet(
        QStringLiteral("QListWidget::item { color: black; }"
                       "QListWidget::item:selected { background: %1; }"
                       "QListWidget::item:hover { background: %2; }")
            .arg(style->generateStyleColor(QStringLiteral("bbbbbb"), 0).name(),
                 ScrollArea::getScrollBackgroundStr(m_settings)));
}

void CImgAdj::CreateIndicators(QLabel *labels[21], QWidget *page, int x, int y, int width)
{
    // The values fall from 9 to 0 and rise back to 9. For example, j = 1 gives "9", j = 10 gives
    // "0" and j = 19 gives "9".
    for (int j = 0; j < 21; ++j) {
        QString text;
        if (j == 0)
            text = QStringLiteral("-");
        else if (j == 20)
            text = QStringLiteral("+");
        else
            text = QString::asprintf("%d", j <= 10 ? 10 - j : j - 10);
        labels[j] = new QLabel(text, page);
        // j * width is divided by 21 before adding, so the labels spread over the whole width.
        // With a width of 230, label 20 starts 219 pixels in, not 200.
        labels[j]->setGeometry(x + j * width / 21, y, width / 21 + 2, 12);
        labels[j]->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        labels[j]->setFont(m_smallFont);
    }
}

void CImgAdj::CreateIndicatorsNeg(QLabel *labels[11], QWidget *page, int x, int y, int width)
{
    for (int i = 0; i < 11; ++i) {
        // With i = 1 the text is "9", and with i = 10 it is "0".
        const QString text = i == 0 ? QStringLiteral("-") : QString::asprintf("%d", 10 - i);
        labels[i] = new QLabel(text, page);
        labels[i]->setGeometry(x + i * width / 11, y, width / 11 + 1, 12);
        labels[i]->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        labels[i]->setFont(m_smallFont);
    }
}

QListWidgetItem *CImgAdj::pageItem(int row) const
{
    // QListWidget::item returns null for a row outside the list.
    return m_pageList->item(row);
}

void CImgAdj::setImage(QImage *image)
{
    if (!image)
        return;
    try {
        m_fullSource.fromQImage(image, false);
        m_fullResult.CopyFrom(&m_fullSource);
        // The preview is built from m_fullResult, which is a copy of the source just loaded.
        createPreview();
    } catch (const std::bad_alloc &) {
        qCWarning(lcEditing) << "Edit Image: no memory for a picture of" << image->size();
        failAndClose(23);
        return;
    }
    // A picture that loads without an exception but leaves an empty buffer also ends the dialog,
    // with its own code.
    if (m_fullSource.isEmpty() || m_fullResult.isEmpty()) {
        failAndClose(24);
        return;
    }
    update();
}

void CImgAdj::setOpaque(double value)
{
    if (value >= 0 && value <= 1)
        m_opacity = float(value);
}

void CImgAdj::setDefValues()
{
    for (QSlider *slider : m_sliders)
        slider->setValue(0);
}

void CImgAdj::createPreview()
{
    buildPreview(m_fullResult, m_previewSource, m_previewResult);
}

void CImgAdj::processImage(bool preview)
{
    // Only OpRGB, OpHSV and OpBrightness, which are 0 .. 2, are colour operations. Crop, rotate
    // and OpNone return without touching any buffer.
    if (m_operation < 0 || m_operation > OpBrightness)
        return;
    const CRAWImage *source = preview ? &m_previewSource : &m_fullSource;
    CRAWImage *destination = preview ? &m_previewResult : &m_fullResult;
    const auto value = [this](Slider which) { return m_sliders[which]->value(); };
    switch (m_operation) {
    case OpRGB:
        // The channels are passed blue first. Each one is shifted to 0 .. 200, so slider 0 becomes
        // 100.
        CIPEffects::ColorAdj(value(Blue) + 100, value(Green) + 100, value(Red) + 100, source,
                             destination);
        break;
    case OpHSV:
        // Hue is scaled to -180 .. 180; for example, slider 5 gives 5 * 180 / 100 = 9. Saturation
        // and lightness are shifted to 0 .. 200.
        CIPEffects::HSVColorAdj(value(Hue) * 180 / 100, value(Saturation) + 100,
                                value(Lightness) + 100, m_colorize->isChecked(), source,
                                destination);
        break;
    case OpBrightness:
        // Brightness is passed as it is, -100 .. 100. Contrast is shifted to 100 .. 300.
        CIPEffects::BRCColorAdj(value(Brightness), value(Contrast) + 200, source, destination);
        break;
    }
}

void CImgAdj::MemErrorMessage(int code)
{
    // The box text reads "Error", then the code, then "Not enough memory", with the words
    // translated.
    CInfoDlgWin::showInfoMessageBox(QStringLiteral("Error"),
                                    StaticTranslate::t(QStringLiteral("Error")) + QLatin1Char(' ')
                                        + QString::number(code) + QStringLiteral(": ")
                                        + StaticTranslate::t(QStringLiteral("Not enough memory")),
                                    m_settings, this);
}

void CImgAdj::failAndClose(int code)
{
    MemErrorMessage(code);
    result = -1;
    // m_ended is what hasEnded reports, so the caller can tell a load failure apart from Cancel,
    // which also leaves result at -1.
    m_ended = true;
    closeHost();
}

void CImgAdj::closeHost()
{
    // Without a parent window, nothing is closed.
    if (QWidget *host = parentWidget())
        host->close();
}

void CImgAdj::changePage(QListWidgetItem *current, QListWidgetItem *previous)
{
    Q_UNUSED(previous)
    const int row = current ? m_pageList->row(current) : -1;
    if (row < 0 || row >= int(std::size(PageRows)))
        return;
    m_operation = PageRows[row].operation;
    m_pages->setCurrentIndex(row);
    if (m_operation == OpCrop) {
        // Entering the crop page discards any earlier rectangle, because hasRectangle needs m_x1
        // >= 0.
        m_x1 = -1;
        m_pressed = false;
    }
    // The work of the page left becomes the starting point of this one.
    try {
        m_fullSource.CopyFrom(&m_fullResult);
        m_previewSource.CopyFrom(&m_previewResult);
    } catch (const std::bad_alloc &) {
        // If the copy fails, only the box is shown. Sources that were not replaced keep their
        // older state, and the dialog stays open.
        MemErrorMessage(100);
    }
    // Any slider whose value changes emits valueChanged. That runs OnSliderValChanged, so
    // processImage can run again for the new page's operation from the new source.
    setDefValues();
    update();
}

void CImgAdj::OnSliderValChanged(int value)
{
    Q_UNUSED(value)
    if (m_operation >= OpRGB && m_operation <= OpBrightness) {
        processImage(true);
        // While a slider is dragged, only the preview is recomputed. The costly full-size pass
        // waits for OnSliderReleased. A change made with the keyboard or a page-step click is
        // never held, so it does both.
        if (!m_sliderHeld)
            processImage(false);
    }
    update();
}

void CImgAdj::OnSliderPressed()
{
    m_sliderHeld = true;
}

void CImgAdj::OnSliderReleased()
{
    m_sliderHeld = false;
    processImage(true);
    processImage(false);
    update();
}

void CImgAdj::OnHSVFree()
{
    for (Slider which : { Hue, Saturation, Lightness })
        m_sliders[which]->setEnabled(true);
    m_colorize->setEnabled(true);
    // Reprocesses with the current slider values, as the mode change does not move any slider.
    OnSliderValChanged(0);
}

void CImgAdj::OnHSVGrey()
{
    m_sliders[Hue]->setEnabled(false);
    m_sliders[Saturation]->setEnabled(false);
    m_sliders[Lightness]->setEnabled(true);
    m_colorize->setChecked(false);
    m_colorize->setEnabled(false);
    // Saturation -100 is passed to the effect as 0. Setting it fires valueChanged, which does the
    // processing; if the slider is already at -100, no signal is sent and nothing is recomputed.
    m_sliders[Saturation]->setValue(-100);
}

void CImgAdj::OnHSVSepia()
{
    m_sliders[Hue]->setEnabled(false);
    m_sliders[Saturation]->setEnabled(true);
    m_sliders[Lightness]->setEnabled(true);
    // setChecked does not emit clicked, so OnRepaint is not called here; the slider changes below
    // trigger the update.
    m_colorize->setChecked(true);
    m_colorize->setEnabled(false);
    // Hue 5 reaches the effect as 9, and saturation -10 as 90.
    m_sliders[Hue]->setValue(5);
    m_sliders[Saturation]->setValue(-10);
}

void CImgAdj::OnRepaint()
{
    update();
}

// Capture-less lambdas convert to the function pointer taken here, which is how the turns pass
// Rotate90 with a fixed direction.
void CImgAdj::geometricStep(int code, void (*step)(const CRAWImage *, CRAWImage *))
{
    try {
        step(&m_fullSource, &m_fullResult);
        // After each step the result is copied into its source. Later colour work then starts from
        // the turned picture, and the next turn turns it again.
        m_fullSource.CopyFrom(&m_fullResult);
        step(&m_previewSource, &m_previewResult);
        m_previewSource.CopyFrom(&m_previewResult);
    } catch (const std::bad_alloc &) {
        // Unlike a failed crop, a failure here closes the dialog, because the full and preview
        // pairs may already differ.
        failAndClose(code);
        return;
    }
    update();
}

void CImgAdj::OnBut51()
{
    geometricStep(6, &CIPEffects::FlipH);
}

void CImgAdj::OnBut52()
{
    geometricStep(8, &CIPEffects::FlipW);
}

void CImgAdj::OnBut53()
{
    geometricStep(10, [](const CRAWImage *source, CRAWImage *destination) {
        // Both mirrors: the second reads the first's result from a copy.
        CIPEffects::FlipH(source, destination);
        CRAWImage mirrored;
        mirrored.CopyFrom(destination);
        CIPEffects::FlipW(&mirrored, destination);
    });
}

void CImgAdj::OnBut54()
{
    geometricStep(12, [](const CRAWImage *source, CRAWImage *destination) {
        CIPEffects::Rotate90(source, destination, true);
    });
}

void CImgAdj::OnBut55()
{
    geometricStep(14, [](const CRAWImage *source, CRAWImage *destination) {
        CIPEffects::Rotate90(source, destination, false);
    });
}

void CImgAdj::OnBut61()
{
    // A crop needs a rectangle with both corners set.
    if (m_x1 < 0 || m_x2 < 0)
        return;
    const int width = std::abs(m_x2 - m_x1);
    const int height = std::abs(m_y2 - m_y1);
    // Both sides must be at least 17 pixels; smaller rectangles are ignored without a message.
    if (width < 17 || height < 17)
        return;
    // Everything is made aside and swapped in at the end, so a crop that
    // cannot get its memory leaves the picture as it was.
    try {
        CRAWImage cropped;
        cropped.New(width, height);
        // The top-left corner is the smaller coordinate on each axis. With m_x1 = 100 and m_x2 =
        // 40, the crop is 60 wide and starts at x 40.
        CIPEffects::Crop(std::min(m_x1, m_x2), std::min(m_y1, m_y2), &cropped, &m_fullResult);
        CRAWImage copy;
        copy.CopyFrom(&cropped);
        CRAWImage previewSource;
        CRAWImage previewResult;
        buildPreview(copy, previewSource, previewResult);
        m_fullSource.swap(cropped);
        // Source and result both become the cropped picture, so the next page starts from it with
        // no pending adjustment.
        m_fullResult.swap(copy);
        m_previewSource.swap(previewSource);
        m_previewResult.swap(previewResult);
    } catch (const std::bad_alloc &) {
        MemErrorMessage(16);
        return;
    }
    // The rectangle is cleared so that a second click on Crop does nothing until a new one is
    // drawn.
    m_x1 = m_x2 = -1;
    update();
}

void CImgAdj::OnCancel()
{
    // The caller reads result after the host closes; -1 means the edits are discarded.
    result = -1;
    closeHost();
}

void CImgAdj::OnOk()
{
    // 0 tells the caller to take fullResult.
    result = 0;
    closeHost();
}
