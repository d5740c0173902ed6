/*
 * Defines the kn.templates logging category, which shows warnings and above by default.
 */
#include "templateslog.h"

Q_LOGGING_CATEGORY(lcTemplates, "kn.templates", QtWarningMsg)
