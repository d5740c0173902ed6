#pragma once

#include <QLoggingCategory>

// Debug output of the document commands and dialogs; off unless
// QT_LOGGING_RULES turns on "kn.documents.debug=true". Warnings stay on.
Q_DECLARE_LOGGING_CATEGORY(lcDocuments)
