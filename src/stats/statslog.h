#pragma once

#include <QLoggingCategory>

// Debug output of the statistics panel, its settings and scripts; off unless
// QT_LOGGING_RULES turns on "kn.stats.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcStats)
