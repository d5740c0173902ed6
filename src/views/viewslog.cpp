/*
 * Defines the views' logging category; by default only warnings and above are enabled.
 */
#include "viewslog.h"

Q_LOGGING_CATEGORY(lcViews, "kn.views", QtWarningMsg)
