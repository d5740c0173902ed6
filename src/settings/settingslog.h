#pragma once

#include <QLoggingCategory>

// Debug output of the settings layer; off unless QT_LOGGING_RULES turns on
// "kn.settings.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
