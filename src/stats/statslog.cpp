/*
 * Defines the kn.stats logging category; messages below warning level are off unless logging rules
 * turn them on.
 */
#include "statslog.h"

Q_LOGGING_CATEGORY(lcStats, "kn.stats", QtWarningMsg)
