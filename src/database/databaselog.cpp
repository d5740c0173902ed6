/*
 * Defines the category; messages below warning level are off by default.
 */
#include "databaselog.h"

Q_LOGGING_CATEGORY(lcDatabase, "kn.database", QtWarningMsg)
