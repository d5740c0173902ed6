#pragma once

#include <QLoggingCategory>

// Debug output of the parser tools and the web-import windows; off unless
// QT_LOGGING_RULES turns on "kn.webimport.debug=true". As in the host, lines
// never carry a piece's text or an address's query part.
Q_DECLARE_LOGGING_CATEGORY(lcWebImport)
