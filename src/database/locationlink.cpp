/*
 * Builds a map-query link by appending the query path and both coordinates to the service address.
 */
#include "locationlink.h"

QString locationMapLink(const QString &serviceAddress, double latitude, double longitude)
{
    return serviceAddress + QLatin1String("/maps?f=q&q=") + QString::number(latitude, 'g', 6)
        + QLatin1Char(',') + QString::number(longitude, 'g', 6);
}
