/*
 * Defines lcWebImport; only warnings and above are on by default.
 */
#include "webimportlog.h"

Q_LOGGING_CATEGORY(lcWebImport, "kn.webimport", QtWarningMsg)
