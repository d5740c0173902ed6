#pragma once

#include <QNetworkReply>
#include <QString>

// The words a collector reads for a failed transfer: what went wrong, not
// the library's error name. Translated; empty for NoError.
QString networkErrorText(QNetworkReply::NetworkError error);
