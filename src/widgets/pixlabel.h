#pragma once

#include <QLabel>
#include <QString>

class CAppSettings;

// A label that carries the settings object, so that code filling it knows
// whether to translate (the record list's zoom-value labels).
class PixLabel : public QLabel
{
    Q_OBJECT
public:
    explicit PixLabel(QWidget *parent = nullptr);
    PixLabel(CAppSettings *settings, QWidget *parent = nullptr);

    // Null unless given.
    CAppSettings *getSetting() const { return setting; }
    void setSetting(CAppSettings *settings) { setting = settings; }

private:
    CAppSettings *setting = nullptr;
};

// The text of a zoom-value label: the value, two blanks before values up to
// 99, then " " and "px  ", the unit translated when translate is set (a label
// that carries settings).
QString zoomLabelText(int value, bool translate);
