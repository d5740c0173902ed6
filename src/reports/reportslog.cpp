/*
 * Defines the reports' logging category, enabled from warnings upward by default.
 */
#include "reportslog.h"

Q_LOGGING_CATEGORY(lcReports, "kn.reports", QtWarningMsg)
