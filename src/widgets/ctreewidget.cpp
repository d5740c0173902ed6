/*
 * A tree that reports the item it settles on after arrow-key navigation, debounced by a
 * single-shot timer.
 */
#include "ctreewidget.h"

#include <QKeyEvent>
#include <QTimer>

CTreeWidget::CTreeWidget(CAppSettings *settings, const QString &parentClassName, QWidget *parent)
    : AweasomeTreeWidget(settings, parentClassName, parent)
    , m_arrowTimer(new QTimer(this))
{
    m_arrowTimer->setSingleShot(true);
    connect(m_arrowTimer, &QTimer::timeout, this, &CTreeWidget::emitItemClicked);
}

void CTreeWidget::keyPressEvent(QKeyEvent *event)
{
    // The base handler moves the selection first, so the timer later reports the new item.
    QTreeView::keyPressEvent(event);
    setFocus(Qt::OtherFocusReason);
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // Restarting on each Up or Down press means the timer fires only 200 ms after the last
        // press.
        m_arrowTimer->stop();
        m_arrowTimer->start(kArrowPauseMs);
    }
}

void CTreeWidget::mousePressEvent(QMouseEvent *event)
{
    QTreeView::mousePressEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void CTreeWidget::emitItemClicked()
{
    emit itemClicked(selectedItems().value(0), 0);
}
