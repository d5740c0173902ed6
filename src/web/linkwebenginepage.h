#pragma once

#include "cwebpage.h"

#include <QUrl>

// A page that never follows a clicked link itself: it hands the address to
// its owner through linkClicked. Every other navigation is accepted.
class LinkWebEnginePage : public CWebPage
{
    Q_OBJECT

public:
    explicit LinkWebEnginePage(QObject *parent = nullptr);

public slots:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

signals:
    void linkClicked(const QUrl &url);
};
