#pragma once

#include <QLoggingCategory>

// Debug output of the application shell; off unless QT_LOGGING_RULES turns on
// "kn.app.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
