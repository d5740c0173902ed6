/*
 * Each override wraps the QListView handler: selectAll sits between its start and end signals, and
 * each press ends with a focus grab.
 */
#include "clistview.h"

CListView::CListView(QWidget *parent)
    : QListView(parent)
{
}

void CListView::selectAll()
{
    emit signalSelectAllStart();
    QListView::selectAll();
    emit signalSelectAllEnd();
}

void CListView::mousePressEvent(QMouseEvent *event)
{
    QListView::mousePressEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void CListView::keyPressEvent(QKeyEvent *event)
{
    QListView::keyPressEvent(event);
    setFocus(Qt::OtherFocusReason);
}
