/*
 * Defines the web logging category, showing only warnings and above by default.
 */
#include "weblog.h"

Q_LOGGING_CATEGORY(lcWeb, "kn.web", QtWarningMsg)
