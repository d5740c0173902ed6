#pragma once

#include <QLoggingCategory>

// Debug output of the record template editor, the value-list manager and
// the new-collection wizard; off unless QT_LOGGING_RULES turns on
// "kn.templates.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcTemplates)
