#pragma once

#include <QLoggingCategory>

// Debug output of the Dropbox client; off unless QT_LOGGING_RULES turns on
// "kn.dropbox.debug=true". A request is named by its kind and path only: no
// token, code, verifier or reply body is ever written.
Q_DECLARE_LOGGING_CATEGORY(lcDropbox)
