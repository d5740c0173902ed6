#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The application-wide filter that catches documents the system asks the
// program to open (file-open events). It keeps the last one as URL text and
// reports it with uriOpened; requests that arrive within the debounce
// interval after an accepted one are passed over. Every event continues to
// its target.
class CURIEventFilter : public QObject
{
    Q_OBJECT
public:
    CURIEventFilter();

    QString lastUrl() const { return m_lastUrl; }
    // 5000 ms unless changed (tests shorten it).
    void setDebounceInterval(int milliseconds) { m_debounceInterval = milliseconds; }
    int debounceInterval() const { return m_debounceInterval; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    static constexpr int kDefaultDebounceMs = 5000;

signals:
    void uriOpened(const QString &lastUrl);

public slots:
    void emitUrlOpened();

private:
    QTimer m_debounce;
    int m_debounceInterval = kDefaultDebounceMs;
    QString m_lastUrl;
};
