#pragma once

#include <QLoggingCategory>

// Debug output of the report engine; off unless QT_LOGGING_RULES turns on
// "kn.reportengine.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcReportEngine)
