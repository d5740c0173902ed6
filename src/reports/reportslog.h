#pragma once

#include <QLoggingCategory>

// Debug output of the reports and cards; off unless QT_LOGGING_RULES turns on
// "kn.reports.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcReports)
