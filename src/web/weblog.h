#pragma once

#include <QLoggingCategory>

// Debug output of the web pages and the parser-script host; off unless
// QT_LOGGING_RULES turns on "kn.web.debug=true". Parser texts and request
// addresses carry the sites' access keys and the user's login: lines name a
// section and piece number instead of a piece's text, and addresses are
// written without their query part (WebRules::logAddress).
Q_DECLARE_LOGGING_CATEGORY(lcWeb)
