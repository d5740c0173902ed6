#pragma once

#include "crawimage.h"

#include <QFont>
#include <QPoint>
#include <QWidget>

#include <array>

class AweasomeCheckBox;
class AweasomeListWidget;
class CAppSettings;
class CStorage;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;

// The content of the Edit Image window. It keeps the picture twice, at full
// resolution and as a preview of at most 800 x 800, each as a source (the
// state when the page was entered or after the last turn or crop) and a
// result. Colour sliders recompute the result from the source: the preview
// on every change, the full picture when the slider is let go. Turns,
// mirrors and crops change both at once.
class CImgAdj : public QWidget
{
    Q_OBJECT

public:
    // The current operation, chosen by the page.
    enum Operation {
        OpNone = -1,
        OpRGB = 0,
        OpHSV = 1,
        OpBrightness = 2,
        OpCrop = 3,
        OpRotate = 4
    };

    CImgAdj(QWidget *parent, CStorage *storage, CAppSettings *settings);
    ~CImgAdj() override;

    // -1 from construction and after Cancel or a failure, 0 after OK.
    int result = -1;

    // Loads the picture (every pixel made opaque) and builds the preview.
    // Nothing for null. A picture that cannot be held shows the memory box
    // (23), an empty one ends with code 24; both close the window.
    void setImage(QImage *image);
    // Stores the opacity when 0 <= value <= 1; painting always uses 1.
    void setOpaque(double value);
    // All eight sliders to 0.
    void setDefValues();
    // Rebuilds both preview buffers from the full result.
    void createPreview();
    // Applies the page's colour operation to the preview pair or the full
    // pair.
    void processImage(bool preview);
    // The memory error box with its code.
    void MemErrorMessage(int code);
    // The 21 scale labels "-", "9" .. "0" .. "9", "+" over a slider.
    void CreateIndicators(QLabel *labels[21], QWidget *page, int x, int y, int width);
    // An 11-label scale "-", "9" .. "0".
    void CreateIndicatorsNeg(QLabel *labels[11], QWidget *page, int x, int y, int width);

    // The full-resolution result, handed back after OK.
    const CRAWImage &fullResult() const { return m_fullResult; }
    const CRAWImage &previewResult() const { return m_previewResult; }
    int operation() const { return m_operation; }
    // The page-list row that opens a page ("Crop image" is row 0).
    QListWidgetItem *pageItem(int row) const;
    // True once the dialog has ended through a failure while loading.
    bool hasEnded() const { return m_ended; }
    // The image area and the scale and origin the picture is drawn with.
    QRect imageArea() const;
    double fitScale(QPoint *origin) const;

public slots:
    void changePage(QListWidgetItem *current, QListWidgetItem *previous);
    void OnSliderValChanged(int value);
    void OnSliderPressed();
    void OnSliderReleased();
    void OnBut51();
    void OnBut52();
    void OnBut53();
    void OnBut54();
    void OnBut55();
    void OnBut61();
    void OnCancel();
    void OnOk();
    void OnHSVFree();
    void OnHSVGrey();
    void OnHSVSepia();
    void OnRepaint();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum Slider { Red, Green, Blue, Hue, Saturation, Lightness, Brightness, Contrast, SliderCount };
    enum Hover { LeftEdge, RightEdge, TopEdge, BottomEdge, Inside, HoverCount };

    void buildPages();
    QWidget *buildCropPage();
    QWidget *buildRotatePage();
    QWidget *buildSliderPage(const QList<Slider> &sliders, int labelX, int sliderX);
    QSlider *makeSlider(Slider which, const QString &title, QWidget *page, int x, int y);
    void styleWidgets();
    // Runs a geometric step; on an allocation failure shows the box with
    // code and ends the dialog.
    void geometricStep(int code, void (*step)(const CRAWImage *, CRAWImage *));
    void failAndClose(int code);
    void closeHost();
    QPoint toImagePixels(const QPoint &pos) const;
    void updateHover(const QPoint &pixel);
    void dragTo(const QPoint &pos, const QPoint &pixel);
    void updateCursor();
    bool hasRectangle() const { return m_x1 >= 0 && m_x2 >= 0; }

    CAppSettings *m_settings = nullptr;
    CStorage *m_storage = nullptr;

    CRAWImage m_fullSource;
    CRAWImage m_fullResult;
    CRAWImage m_previewSource;
    CRAWImage m_previewResult;

    int m_operation = OpNone;
    int m_x1 = -1, m_y1 = -1, m_x2 = -1, m_y2 = -1;
    bool m_pressed = false;
    QPoint m_lastDrag;
    std::array<bool, HoverCount> m_hover {};
    bool m_sliderHeld = false;
    float m_opacity = 1.0f;
    bool m_ended = false;
    QFont m_smallFont;

    AweasomeListWidget *m_pageList = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_sizeLabel = nullptr;
    std::array<QSlider *, SliderCount> m_sliders {};
    QList<QLabel *> m_sliderLabels;
    QList<QPushButton *> m_toolButtons;
    QRadioButton *m_free = nullptr;
    QRadioButton *m_grey = nullptr;
    QRadioButton *m_sepia = nullptr;
    AweasomeCheckBox *m_colorize = nullptr;
};
