/*
 * Builds the location editor from two CLineEdit fields and a map button, and keeps its own
 * mass-edit mark in step with both fields. Each field marks itself and then signals
 * slotEditedEvent, which copies the resulting mark to the widget and to both fields. resizeEvent
 * places the children by layoutFor. The button builds a percent-encoded map address from the
 * fields' raw texts.
 */
#include "clocationwidget.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "clineedit.h"
#include "locationlink.h"
#include "statictranslate.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>

namespace {

const char kLocationMassEdit[] = "isMassEdit";

bool inMassEdit(const QWidget *widget)
{
    const QString mark = widget->property(kLocationMassEdit).toString();
    return mark == QLatin1String("true") || mark == QLatin1String("true|edited");
}

} // namespace

CLocationWidget::CLocationWidget(bool *modifierFlag, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , modifierFlag(modifierFlag ? modifierFlag : &m_ownFlag)
{
    m_button = new QPushButton(QStringLiteral("m"), this);
    m_button->setToolTip(StaticTranslate::t(QStringLiteral("Show Map")));
    connect(m_button, &QPushButton::clicked, this, &CLocationWidget::OnViewLocation);

    m_latitude = new CLineEdit(this);
    m_longitude = new CLineEdit(this);
    for (CLineEdit *field : { m_latitude, m_longitude }) {
        field->modifierFlag = this->modifierFlag;
        // Each field is its own holder, so its key and mouse handling mark the field itself;
        // slotEditedEvent then carries that mark over to the other field.
        field->holder = field;
        connect(field, &CLineEdit::signalMouseClickEv, this, &CLocationWidget::slotEditedEvent);
    }

    if (settings && settings->style) {
        settings->style->setWidgetStyle(m_button, DialogsID(5), WidgetType(1));
        settings->style->setWidgetStyle(m_latitude, DialogsID(5), WidgetType(10));
        settings->style->setWidgetStyle(m_longitude, DialogsID(5), WidgetType(10));
    }
}

CLineEdit *CLocationWidget::pLatEdit() const
{
    return m_latitude;
}

CLineEdit *CLocationWidget::pLonEdit() const
{
    return m_longitude;
}

QPushButton *CLocationWidget::pActionButton() const
{
    return m_button;
}

QString CLocationWidget::genLocationURL(double latitude, double longitude)
{
    return locationMapLink(CAppSettings::defaultMapServiceUrl(), latitude, longitude);
}

QString CLocationWidget::genLocationURL(const QString &latitude, const QString &longitude)
{
    return mapUrl(CAppSettings::defaultMapServiceUrl(), latitude, longitude);
}

QString CLocationWidget::mapUrl(const QString &service, const QString &latitude,
                                const QString &longitude)
{
    // The texts are typed by the user: encoded, they stay one query value.
    return service + QLatin1String("/maps?f=q&q=")
        + QString::fromLatin1(QUrl::toPercentEncoding(latitude)) + QLatin1Char(',')
        + QString::fromLatin1(QUrl::toPercentEncoding(longitude));
}

CLocationWidget::Geometry CLocationWidget::layoutFor(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    // Halves the width left after the 16-pixel button and the gaps. For a width of 222, d is 100:
    // the fields start at x 0 and 103, and the button at 206.
    const int d = (w - 22) / 2;
    return { QRect(0, 0, d, h), QRect(d + 3, 0, d, h), QRect(w - 16, 0, 16, h) };
}

void CLocationWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const Geometry geometry = layoutFor(event->size());
    m_latitude->setGeometry(geometry.latitude);
    m_longitude->setGeometry(geometry.longitude);
    m_button->setGeometry(geometry.button);
}

void CLocationWidget::OnViewLocation()
{
    // StrictMode leaves a malformed address invalid instead of repairing it.
    const QString service
        = m_settings ? m_settings->mapServiceUrl : CAppSettings::defaultMapServiceUrl();
    QDesktopServices::openUrl(
        QUrl(mapUrl(service, m_latitude->text(), m_longitude->text()), QUrl::StrictMode));
}

void CLocationWidget::markFields(const QString &mark)
{
    MassEdit::setMark(m_latitude, mark);
    MassEdit::setMark(m_longitude, mark);
}

void CLocationWidget::ready()
{
    // Any mass-edit state restarts both fields as unedited "true"; otherwise both get "false".
    markFields(inMassEdit(this) ? QStringLiteral("true") : QStringLiteral("false"));
}

void CLocationWidget::slotEditedEvent()
{
    if (!inMassEdit(this))
        return;
    // A field signals only after changing its own mark, so the flag tells which change it was:
    // with Control held it was the click that resets to "true", otherwise it was an edit.
    const QString mark = *modifierFlag ? QStringLiteral("true") : QStringLiteral("true|edited");
    setProperty(kLocationMassEdit, mark);
    markFields(mark);
}

void CLocationWidget::focusOutEvent(QFocusEvent *event)
{
    emit focusOut();
    QWidget::focusOutEvent(event);
}
