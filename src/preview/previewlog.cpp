/*
 * Defines the preview logging category, enabled from warnings upward by default.
 */
#include "previewlog.h"

Q_LOGGING_CATEGORY(lcPreview, "kn.preview", QtWarningMsg)
