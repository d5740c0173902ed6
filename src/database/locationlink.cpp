#include "locationlink.h"

const char *const kMapServiceAddress = "https://maps.google.com";

QString locationMapLink(double latitude, double longitude)
{
    return QLatin1String(kMapServiceAddress) + QLatin1String("/maps?f=q&q=")
        + QString::number(latitude, 'g', 6) + QLatin1Char(',') + QString::number(longitude, 'g', 6);
}
