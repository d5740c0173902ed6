/*
 * Defines the report engine's logging category, which by default emits warnings and above.
 */
#include "reportenginelog.h"

Q_LOGGING_CATEGORY(lcReportEngine, "kn.reportengine", QtWarningMsg)
