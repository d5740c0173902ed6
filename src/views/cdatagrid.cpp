#include "cdatagrid.h"

#include "ccustomheaderview.h"
#include "viewslog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

CDataGrid::CDataGrid(CAppSettings *settings, const QString &styleName, QWidget *parent)
    : AweasomeTableWidget(settings, styleName, parent)
{
    m_header = new CCustomHeaderView();
    setHorizontalHeader(m_header);
}

void CDataGrid::keyPressEvent(QKeyEvent *event)
{
    qCDebug(lcViews) << "CDataGrid keyPressEvent  ";
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() + (key == Qt::Key_Left ? -1 : 1));
    } else {
        QTableWidget::keyPressEvent(event);
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const QList<QTableWidgetItem *> selected = selectedItems();
            if (!selected.isEmpty())
                emit itemClicked(key == Qt::Key_Up ? selected.constFirst() : selected.constLast());
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void CDataGrid::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcViews) << "CDataGrid mousePressEvent";
    QTableWidget::mousePressEvent(event);
    emit mousePressEventSignal(event);
    setFocus(Qt::OtherFocusReason);
}

void CDataGrid::selectAll()
{
    emit signalSelectAllStart();
    QTableWidget::selectAll();
    emit signalSelectAllEnd();
}
