/*
 * Defines the settings layer's logging category, which by default passes only warnings and more
 * severe messages.
 */
#include "settingslog.h"

Q_LOGGING_CATEGORY(lcSettings, "kn.settings", QtWarningMsg)
