/*
 * Extends the list widget with Up/Down/Right handling over a grid of oneRowElementsCount items per
 * row, mass-edit marking of a holder widget, optional press and release signals, a switch that
 * pauses painting, and signals raised by layout requests and removed children. The grid helpers
 * are static, so the row and column values can be computed without a list. Every handler passes
 * its event on to the base class, except a blocked paint and a Right key at the end of a row.
 */
#include "celistwidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

CEListWidget::CEListWidget(CAppSettings *settings, const QString &parentClassName,
                           bool *modifierFlag, QWidget *parent, QWidget *holder)
    : AweasomeListWidget(settings, parentClassName, parent)
    , modifierFlag(modifierFlag)
    , holder(holder ? holder : this)
{
    init();
}

CEListWidget::CEListWidget(CAppSettings *settings, const QString &parentClassName, QWidget *parent)
    : AweasomeListWidget(settings, parentClassName, parent)
{
    init();
}

void CEListWidget::init()
{
    setProperty("CEListWidget_", true);
    // Appends to the inherited defaultStyle a rule that applies only to lists carrying this
    // property, drawing the text of selected items black.
    defaultStyle += QStringLiteral("  ") + parentClassName
        + QStringLiteral(" CEListWidget[CEListWidget_=true]::item:selected { color: black; } ");
}

void CEListWidget::setOneRowElementsCount(int count)
{
    oneRowElementsCount = count;
}

int CEListWidget::getOneRowElementsCount() const
{
    return oneRowElementsCount;
}

int CEListWidget::getSelectedColumn() const
{
    return selectedColumn;
}

void CEListWidget::setBlockPaint(const bool &block)
{
    blockPaint = block;
}

void CEListWidget::setneedEmitMousePressSignal(bool need)
{
    needEmitMousePressSignal = need;
}

void CEListWidget::setNeedEmitMouseReleaseSignal(bool need)
{
    needEmitMouseReleaseSignal = need;
}

int CEListWidget::selectedIndex() const
{
    const QModelIndexList selected = selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

int CEListWidget::gridRowOf(int index, int perRow)
{
    // Uses float division and a ceiling: index 5 with 4 per row gives 2, index 4 gives 1, index 0
    // gives 0.
    return int(std::ceil(float(index) / float(perRow)));
}

int CEListWidget::gridColumnOf(int index, int perRow)
{
    // Index 5 with 4 per row gives 2 * 4 - 5 = 3, index 4 gives 0; no selection (-1) gives 1.
    if (index <= 0)
        return -index;
    return gridRowOf(index, perRow) * perRow - index;
}

void CEListWidget::keyPressEvent(QKeyEvent *event)
{
    const int n = oneRowElementsCount;
    if (n >= 1) {
        const int idx = selectedIndex();
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The column is stored before the row signal, so a slot reading getSelectedColumn sees
            // the value for this key.
            selectedColumn = gridColumnOf(idx, n);
            if (event->key() == Qt::Key_Down)
                emit signalSelectedRowDown(gridRowOf(idx, n));
            else
                emit signalSelectedRowUp(gridRowOf(idx, n));
            break;
        case Qt::Key_Right:
            // The last item of a row does not wrap to the next row.
            if (idx >= 1 && (idx + 1) % n == 0)
                return;
            break;
        default:
            break;
        }
    }
    QListWidget::keyPressEvent(event);
}

void CEListWidget::mousePressEvent(QMouseEvent *event)
{
    if (needEmitMousePressSignal)
        emit mousePressedSignal();
    // The holder is remarked only when it is already in mass edit: "true" with Control held,
    // "true|edited" without.
    if (modifierFlag && holder && event->button() == Qt::LeftButton) {
        const QString mark = holder->property("isMassEdit").toString();
        if (mark == QLatin1String("true") || mark == QLatin1String("true|edited")) {
            holder->setProperty("isMassEdit",
                                *modifierFlag ? QStringLiteral("true")
                                              : QStringLiteral("true|edited"));
            holder->setStyleSheet(holder->styleSheet());
        }
    }
    QListWidget::mousePressEvent(event);
}

void CEListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    // Emitted after the base handling, so a slot sees the selection the release produced.
    if (needEmitMouseReleaseSignal)
        emit mouseReleasedSignal();
}

void CEListWidget::paintEvent(QPaintEvent *event)
{
    if (blockPaint)
        return;
    QListWidget::paintEvent(event);
}

bool CEListWidget::event(QEvent *event)
{
    // Both events still go on to the base class.
    if (event->type() == QEvent::LayoutRequest)
        emit signalEdited();
    else if (event->type() == QEvent::ChildRemoved)
        emit signalMoved();
    return QListWidget::event(event);
}
