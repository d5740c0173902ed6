#pragma once

#include "userwaitdialog.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

class AweasomeCheckBox;
class AweasomeSpinBox;
class CAppSettings;
class CModLabel;
class QLabel;
class QPushButton;
class QRadioButton;
struct background;

// The program's colour picker: 48 basic colours, a hue/saturation spectrum,
// a value strip, a swatch and hue/saturation/value and red/green/blue spin
// boxes. In background mode it also takes an optional background image with
// the placements "1:1" and "Fit Size".
//
// After exec() the caller reads color, image and mode; mode 255 means the
// dialog was cancelled, closed or left with Escape.
class CColorDialog : public UserWaitDialog
{
    Q_OBJECT

public:
    CColorDialog(CAppSettings *settings, bool colorOnly, QWidget *parent);

    // Runs a background dialog on a page-background record: the image
    // chooser opens in the resource folder's "cards/". The record takes the
    // dialog's colour, image and mode only when the user accepts; returns
    // whether it did.
    static bool editBackground(CAppSettings *settings, background &record, QWidget *parent);

    QColor color;
    QImage image;
    // 1 to 4 after OK (see background), 255 when cancelled.
    quint8 mode = 255;
    QString imageFolder;

public slots:
    void slotSetColor(QColor color);
    void slotSetGround(background &gro);
    void slotUpdate();
    void slotClickSpector(QPoint pos);
    void slotClickSpectorLine(QPoint pos);
    void slotSelBasicColor(QColor &color);
    void slotStRGB();
    void slotStHSV();
    void slotAddImage(bool isChecked);
    void slotLoadImage();
    void slotSetImage();
    void slotOk();
    void slotCancel();
    // Escape and the window's close control cancel like the Cancel button.
    void reject() override;

private:
    void buildWidgets();
    void wireInputs(bool on);
    void draw();
    void takeHsv(const QColor &color);

    CAppSettings *m_settings;
    bool m_colorOnly;
    int m_hue = 179;
    int m_saturation = 127;
    int m_value = 127;
    QImage m_spectrum;
    QImage m_crosshair;

    QList<CModLabel *> m_cells;
    CModLabel *m_spectrumLabel = nullptr;
    CModLabel *m_stripLabel = nullptr;
    QLabel *m_swatch = nullptr;
    AweasomeSpinBox *m_hueSpin = nullptr;
    AweasomeSpinBox *m_saturationSpin = nullptr;
    AweasomeSpinBox *m_valueSpin = nullptr;
    AweasomeSpinBox *m_redSpin = nullptr;
    AweasomeSpinBox *m_greenSpin = nullptr;
    AweasomeSpinBox *m_blueSpin = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_imageCaption = nullptr;
    QLabel *m_imageFrame = nullptr;
    AweasomeCheckBox *m_addImage = nullptr;
    QPushButton *m_openImage = nullptr;
    QRadioButton *m_oneToOne = nullptr;
    QRadioButton *m_fitSize = nullptr;
};
