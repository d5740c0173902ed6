#pragma once

#include <QString>

// The web-map link of a location: the map service's base address (the
// settings' mapServiceUrl), "/maps?f=q&q=", then latitude and longitude in
// degrees, each with six significant digits, separated by ",".
QString locationMapLink(const QString &serviceAddress, double latitude, double longitude);
