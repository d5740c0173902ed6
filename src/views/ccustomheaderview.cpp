/*
 * Reports each mouse press on the header as a signal, once QHeaderView has handled it.
 */
#include "ccustomheaderview.h"

CCustomHeaderView::CCustomHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

void CCustomHeaderView::mousePressEvent(QMouseEvent *event)
{
    QHeaderView::mousePressEvent(event);
    emit mousePressEventSignal(event);
}
