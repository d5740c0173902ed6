/*
 * With QtWarningMsg, warnings and above are on by default.
 */
#include "widgetslog.h"

Q_LOGGING_CATEGORY(lcWidgets, "kn.widgets", QtWarningMsg)
