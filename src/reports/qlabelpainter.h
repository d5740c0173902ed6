#pragma once

#include <QLabel>
#include <QPixmap>

// A label that draws an extra pixmap over its content at half size,
// centred: a preview made at twice its on-screen size.
class QLabelPainter : public QLabel
{
    Q_OBJECT

public:
    explicit QLabelPainter(QWidget *parent = nullptr);

    // Stores the extra pixmap; the label's own content stays.
    void setPixmap(const QPixmap &pixmap);
    const QPixmap &extraPixmap() const { return m_pixmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
};
