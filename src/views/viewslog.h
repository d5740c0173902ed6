#pragma once

#include <QLoggingCategory>

// Debug output of the record views; off unless QT_LOGGING_RULES turns on
// "kn.views.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcViews)
