#pragma once

#include <QLoggingCategory>

// Debug output of the editing layer; off unless QT_LOGGING_RULES turns on
// "kn.editing.debug=true". Warnings stay on. Nothing is logged per pixel or
// per record.
Q_DECLARE_LOGGING_CATEGORY(lcEditing)
