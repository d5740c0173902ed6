#pragma once

#include <QLoggingCategory>

// Debug output of the barcode generator; off unless QT_LOGGING_RULES turns on
// "kn.barcode.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcBarcode)
