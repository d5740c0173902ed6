#pragma once

#include <QString>

// Address of the web-map service that location values link to.
extern const char *const kMapServiceAddress;

// The web-map link of a location: the map service's address, "/maps?f=q&q=",
// then latitude and longitude in degrees, each with six significant digits,
// separated by ",".
QString locationMapLink(double latitude, double longitude);
