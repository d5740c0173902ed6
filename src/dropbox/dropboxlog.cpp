/*
 * Defines the Dropbox category; only warnings and above are enabled by default.
 */
#include "dropboxlog.h"

Q_LOGGING_CATEGORY(lcDropbox, "kn.dropbox", QtWarningMsg)
