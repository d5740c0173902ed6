#pragma once

#include "aweasometreewidget.h"

class QTimer;

// The category tree of the main view. After Up or Down it reports the
// selected item through itemClicked once the keys pause for 200 ms, so a run
// of arrow presses reports only the item it ends on.
class CTreeWidget : public AweasomeTreeWidget
{
    Q_OBJECT

public:
    CTreeWidget(CAppSettings *settings, const QString &parentClassName, QWidget *parent);

    static constexpr int kArrowPauseMs = 200;

public slots:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // itemClicked with the first selected item (null without one), column 0.
    void emitItemClicked();

private:
    QTimer *m_arrowTimer;
};
