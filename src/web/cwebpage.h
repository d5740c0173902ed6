#pragma once

#include <QWebEnginePage>

class QUrl;

// The base of every embedded page. userAgentForUrl gives the fixed desktop
// identification of the parser host's requests; the engine never asks for
// it, so pages keep the engine's own identification.
class CWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit CWebPage(QObject *parent = nullptr);

    QString userAgentForUrl(const QUrl &url) const;
};
