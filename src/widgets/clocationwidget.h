#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class CAppSettings;
class CLineEdit;
class QPushButton;

// The location editor: latitude and longitude as two texts side by side and
// an "m" button that opens the place on the web map service (the settings'
// mapServiceUrl) in the system browser. The texts are not parsed here.
class CLocationWidget : public QWidget
{
    Q_OBJECT

public:
    // modifierFlag: the owning form's "Control held" flag; without one the
    // widget uses its own, always false.
    CLocationWidget(bool *modifierFlag, CAppSettings *settings, QWidget *parent);

    CLineEdit *pLatEdit() const;
    CLineEdit *pLonEdit() const;
    QPushButton *pActionButton() const;

    // The map address of a place on the default map service, each number
    // with six significant digits.
    static QString genLocationURL(double latitude, double longitude);
    // The same for two texts, taken as they are (percent-encoded).
    static QString genLocationURL(const QString &latitude, const QString &longitude);

    // Where the two fields and the button go in a widget of the given size.
    struct Geometry
    {
        QRect latitude;
        QRect longitude;
        QRect button;
    };
    static Geometry layoutFor(const QSize &size);

signals:
    void focusOut();

public slots:
    // Opens the map for the two fields' texts.
    void OnViewLocation();
    // Follows a field's change of its mass-edit mark.
    void slotEditedEvent();
    // Copies the widget's mass-edit state to both fields.
    void ready();
    void focusOutEvent(QFocusEvent *event) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QString mapUrl(const QString &service, const QString &latitude,
                          const QString &longitude);
    void markFields(const QString &mark);

    CAppSettings *m_settings;
    QPushButton *m_button;
    CLineEdit *m_latitude;
    CLineEdit *m_longitude;
    bool m_ownFlag = false;
    bool *modifierFlag;
};
