#pragma once

#include <QLoggingCategory>

// Debug output of the database layer; off unless QT_LOGGING_RULES turns on
// "kn.database.debug=true". Warnings stay on. Nothing is logged per record.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
