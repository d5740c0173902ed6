/*
 * Defines the kn.app logging category; messages below warning level are off unless logging rules
 * enable them.
 */
#include "applog.h"

Q_LOGGING_CATEGORY(lcApp, "kn.app", QtWarningMsg)
