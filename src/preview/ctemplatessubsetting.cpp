/*
 * Edits the width and colour of one region of one layout in a modal dialog. The constructor reads
 * the region's setting string from the properties map with getDataItemPreview, splits its width
 * into a number and a unit, and sets each Auto box from the stored value. The Auto boxes switch
 * the hand-set controls off through OnUpdateGuiState, and OnColorDialog keeps the chosen colour in
 * m_colour. Done writes everything back with setDataItemPreview; Cancel closes without writing.
 */
#include "ctemplatessubsetting.h"

#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomespinbox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccolordialog.h"
#include "cdatafile.h"
#include "statictranslate.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

CTemplatesSubSetting::CTemplatesSubSetting(CDataFile *data, QMap<QString, QString> *map,
                                           const QString &regionKey, const QString &layoutName,
                                           const QString &styleFile, QWidget *parent)
    : UserWaitDialog(parent)
    , m_data(data)
    , m_map(map)
    , m_regionKey(regionKey)
    , m_layoutName(layoutName)
    , m_styleFile(styleFile)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setFixedSize(300, 160);
    setWindowTitle(tr_("Settings"));

    // With no data file there are no settings; styled then leaves widgets unstyled, and the colour
    // dialog gets no settings either.
    CAppSettings *settings = data ? data->settings : nullptr;
    const QString name = QStringLiteral("CTemplatesSubSetting");
    auto styled = [settings](QWidget *widget, WidgetType type) {
        if (settings && settings->style)
            settings->style->setWidgetStyle(widget, DialogsID(2), type);
    };

    // Without a map nothing is read here, and OnOk writes nothing back.
    m_value
        = map ? CDataFile::getDataItemPreview(map, layoutName, styleFile, regionKey) : QString();

    widthCaption = new QLabel(tr_("Width"), this);
    widthCaption->setGeometry(10, 10, 160, 25);
    widthCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    widthCaption->setStyleSheet(QStringLiteral("font-size: 12px;"));

    widthBox = new AweasomeSpinBox(name, settings, this);
    widthBox->setGeometry(10, 35, 100, 25);
    widthBox->setMaximum(999999);

    unitBox = new AweasomeComboBox(true, name, settings, this);
    unitBox->setGeometry(120, 35, 60, 25);
    unitBox->addItem(tr_("Pix"), QStringLiteral("px"));
    unitBox->addItem(QStringLiteral("%"), QStringLiteral("%"));
    styled(unitBox, WidgetType(14));

    widthAuto = new AweasomeCheckBox(tr_("Auto"), this);
    widthAuto->setGeometry(190, 35, 250, 25);
    connect(widthAuto, &QAbstractButton::clicked, this, [this] { OnUpdateGuiState(); });

    colourButton = new QPushButton(tr_("Color"), this);
    colourButton->setGeometry(10, 70, 100, 25);
    styled(colourButton, WidgetType(1));
    connect(colourButton, &QPushButton::clicked, this, &CTemplatesSubSetting::OnColorDialog);

    swatch = new QLabel(this);
    swatch->setGeometry(120, 70, 60, 25);

    colourAuto = new AweasomeCheckBox(tr_("Auto"), this);
    colourAuto->setGeometry(190, 70, 250, 25);
    connect(colourAuto, &QAbstractButton::clicked, this, [this] { OnUpdateGuiState(); });

    const QString automatic = QStringLiteral("default");
    // Traced: "250px" loses its last two characters and gives 250 in pixels; any other ending
    // loses one character and selects percent, so "40%" gives 40; an unreadable number gives 0;
    // "default" keeps 100 pixels.
    QString w = CDataFile::getDataItemPreviewWidth(m_value, true);
    bool pixels = true;
    int number = 100;
    if (w != automatic) {
        if (w.endsWith(QLatin1String("px"))) {
            w.chop(2);
        } else {
            w.chop(1);
            pixels = false;
        }
        bool ok = false;
        number = w.toInt(&ok, 10);
        if (!ok)
            number = 0;
    }
    widthBox->setValue(number);
    // Index 0 holds "px" and index 1 holds "%", in the order they were added.
    unitBox->setCurrentIndex(pixels ? 0 : 1);
    // The Auto box follows the false form of the width, not the form parsed above.
    widthAuto->setChecked(CDataFile::getDataItemPreviewWidth(m_value, false) == automatic);

    m_colour = CDataFile::getDataItemPreviewColor(m_value, true);
    // An automatic colour still needs a concrete one for the swatch, the colour dialog and the
    // value OnOk writes, so black is used.
    if (m_colour == automatic)
        m_colour = QStringLiteral("#000000");
    swatch->setStyleSheet(QLatin1String("background:  ") + QColor(m_colour).name()
                          + QLatin1String("; border: 1px solid #000000;"));
    colourAuto->setChecked(CDataFile::getDataItemPreviewColor(m_value, false) == automatic);

    doneButton = new QPushButton(tr_("Done"), this);
    // With the fixed 300 by 160 size, Done sits at x 160 and Cancel at x 60, both at y 130.
    doneButton->setGeometry(width() / 2 + 10, height() - 30, 80, 20);
    doneButton->setProperty("theUpperCase", true);
    styled(doneButton, WidgetType(23));
    connect(doneButton, &QPushButton::clicked, this, &CTemplatesSubSetting::OnOk);

    cancelButton = new QPushButton(tr_("Cancel"), this);
    cancelButton->setGeometry(width() / 2 - 90, height() - 30, 80, 20);
    cancelButton->setProperty("theUpperCase", true);
    styled(cancelButton, WidgetType(24));
    connect(cancelButton, &QPushButton::clicked, this, &CTemplatesSubSetting::OnCancel);

    // Sets the enabled states and the swatch to match the Auto boxes read above.
    OnUpdateGuiState();
}

void CTemplatesSubSetting::showSwatch(const QColor &colour)
{
    // The colour goes into a style sheet: only its "#rrggbb" name is written.
    swatch->setStyleSheet(QLatin1String("background:  ") + colour.name()
                          + QLatin1String("; border: 1px solid #000000;"));
}

void CTemplatesSubSetting::OnUpdateGuiState()
{
    const bool colourIsAuto = colourAuto->isChecked();
    swatch->setEnabled(!colourIsAuto);
    colourButton->setEnabled(!colourIsAuto);
    const QColor colour(m_colour);
    // An automatic colour shows a muted swatch with the same hue, a fifth of the saturation and
    // value 120; black is achromatic with hue -1, so it shows as mid grey.
    if (colourIsAuto)
        showSwatch(QColor::fromHsv(colour.hsvHue(), colour.hsvSaturation() / 5, 120, 255));
    else
        showSwatch(colour);
    widthBox->setEnabled(!widthAuto->isChecked());
    unitBox->setEnabled(!widthAuto->isChecked());
}

void CTemplatesSubSetting::OnColorDialog()
{
    // The dialog has no parent and is deleted by hand once exec returns; m_colour changes only
    // when its mode is not 255.
    CColorDialog *dialog = new CColorDialog(m_data ? m_data->settings : nullptr, true, nullptr);
    dialog->slotSetColor(QColor(m_colour));
    dialog->slotUpdate();
    dialog->exec();
    if (dialog->mode != 255) {
        m_colour = dialog->color.name();
        showSwatch(dialog->color);
    }
    delete dialog;
}

void CTemplatesSubSetting::OnOk()
{
    // The width is written as the number plus the unit's data, so 250 with "px" gives "250px", the
    // form the constructor parses back. Width and colour are written even when their Auto box is
    // checked, with both flags passed alongside.
    if (m_map)
        CDataFile::setDataItemPreview(m_map, m_layoutName, m_styleFile, m_regionKey,
                                      widthAuto->isChecked(), colourAuto->isChecked(), m_colour,
                                      QString::number(widthBox->value(), 10)
                                          + unitBox->currentData().toString());
    accept();
}

void CTemplatesSubSetting::OnCancel()
{
    // Leaves the map untouched.
    close();
}

void CTemplatesSubSetting::paintEvent(QPaintEvent *)
{
    // Draws the widget primitive so a style sheet's background and border apply to this custom
    // widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
