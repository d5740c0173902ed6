#pragma once

#include <QLoggingCategory>

// Debug output of the item preview and the layout manager; off unless
// QT_LOGGING_RULES turns on "kn.preview.debug=true". Nothing per field or
// per record is written.
Q_DECLARE_LOGGING_CATEGORY(lcPreview)
