#pragma once

#include "userwaitdialog.h"

#include <QMap>
#include <QString>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeSpinBox;
class CDataFile;
class QLabel;
class QPushButton;

// The region settings dialog: the width (with its unit) and the background
// colour of one region of one layout in one layout style, each with an Auto
// box. Done writes the entry into the map it was given (the layout manager's
// working copy); Cancel leaves the map as it was.
class CTemplatesSubSetting : public UserWaitDialog
{
    Q_OBJECT

public:
    CTemplatesSubSetting(CDataFile *data, QMap<QString, QString> *map, const QString &regionKey,
                         const QString &layoutName, const QString &styleFile,
                         QWidget *parent = nullptr);

    void setFixedSize(const QSize &size) { QWidget::setFixedSize(size); }
    void setFixedSize(int w, int h) { QWidget::setFixedSize(w, h); }
    QString colour() const { return m_colour; }

    QLabel *widthCaption = nullptr;
    AweasomeSpinBox *widthBox = nullptr;
    AweasomeComboBox *unitBox = nullptr;
    AweasomeCheckBox *widthAuto = nullptr;
    QPushButton *colourButton = nullptr;
    QLabel *swatch = nullptr;
    AweasomeCheckBox *colourAuto = nullptr;
    QPushButton *doneButton = nullptr;
    QPushButton *cancelButton = nullptr;

public slots:
    void OnOk();
    void OnCancel();
    void OnColorDialog();
    void OnUpdateGuiState();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showSwatch(const QColor &colour);

    CDataFile *m_data = nullptr;
    QMap<QString, QString> *m_map = nullptr;
    QString m_regionKey;
    QString m_layoutName;
    QString m_styleFile;
    QString m_value;
    QString m_colour;
};
