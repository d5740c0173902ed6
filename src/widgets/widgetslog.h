#pragma once

#include <QLoggingCategory>

// Debug output of the widget set; off unless QT_LOGGING_RULES turns on
// "kn.widgets.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
