#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QTimer;

// A transparent overlay that shows the workspace's short status messages
// as a stack of lines, newest at the bottom (a message repeated while it
// is shown is shown once). A line stays still for a second, then rises and
// fades, and is dropped after two seconds. The owner places and sizes the
// overlay.
class CStatusWidget : public QWidget
{
    Q_OBJECT
public:
    struct StatusLine
    {
        QString text;
        int age = 0; // milliseconds since posted
    };

    explicit CStatusWidget(QWidget *parent = nullptr);
    ~CStatusWidget() override;

    void addStatus(const QString &text);
    // Replaces the newest line when it is younger than a second, else adds.
    void updateLastStatus(const QString &text);

    // Newest first.
    QVector<StatusLine> statusLines() const { return m_lines; }
    QTimer *timer() const { return m_pTimer; }

    int m_nLineHeight = 11;
    int m_nTimerInterval = 40;

public slots:
    // The ageing tick.
    void OnPTmr();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVector<StatusLine> m_lines;
    QTimer *m_pTimer;
};
