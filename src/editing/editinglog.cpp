/*
 * Defines the editing layer's logging category; debug and info output stay off by default.
 */
#include "editinglog.h"

Q_LOGGING_CATEGORY(lcEditing, "kn.editing", QtWarningMsg)
