/*
 * Defines the "kn.documents" logging category; by default it reports warnings and above.
 */
#include "documentslog.h"

Q_LOGGING_CATEGORY(lcDocuments, "kn.documents", QtWarningMsg)
