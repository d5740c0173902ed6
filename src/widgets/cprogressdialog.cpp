#include "cprogressdialog.h"

#include "eventwaits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>
#include <cmath>

CProgressDialog::CProgressDialog(QWidget *parent, Qt::WindowFlags)
    : QDialog(parent)
{
    build();
}

CProgressDialog::CProgressDialog(const QString &labelText, const QString &cancelButtonText,
                                 int minimum, int maximum, QWidget *parent, Qt::WindowFlags)
    : QDialog(parent)
{
    build();
    m_pProgressBar->setMaximum(maximum);
    m_pProgressBar->setMinimum(minimum);
    m_pCancelButton->setText(cancelButtonText);
    setWindowTitle(labelText);
    m_pLabel->setText(labelText);
    fitText();
}

void CProgressDialog::build()
{
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::WindowModal);
    resize(200, 90);
    m_bCanceled = false;

    m_pProgressBar = new QProgressBar(this);
    m_pCancelButton = new QPushButton(this);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CProgressDialog::cancel);
    m_pLabel = new QLabel(this);
    m_pLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pAdvLabel = new QLabel(QString(), this);
    m_nDecimalPlaces = 1;
}

void CProgressDialog::setLabelText(const QString &text)
{
    m_pLabel->setText(text);
    fitText();
}

void CProgressDialog::setAdvStr(const QString &str)
{
    m_pAdvLabel->setText(str);
    fitText();
}

int CProgressDialog::titleLabelWidth(int w) const
{
    QStyleOptionTitleBar bar;
    bar.initFrom(this);
    bar.text = windowTitle();
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    bar.rect = QRect(0, 0, w, style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, this));
    return style()
        ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, this)
        .width();
}

int CProgressDialog::widthForText() const
{
    int needed = m_pLabel->text().isEmpty() ? 0 : m_pLabel->sizeHint().width() + 10;
    if (!m_pAdvLabel->text().isEmpty())
        needed = qMax(needed, m_pAdvLabel->sizeHint().width() + 100);
    // The title bar's font is the window manager's: bold, a little larger
    // than the box's own text at most. A box given a fixed size keeps it
    // for its title.
    if (!windowTitle().isEmpty() && minimumWidth() != maximumWidth()) {
        QFont titleFont = font();
        titleFont.setBold(true);
        const int title = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) * 5 / 4;
        const int reference = 400;
        needed = qMax(needed, title + reference - titleLabelWidth(reference));
    }
    return needed;
}

void CProgressDialog::fitText()
{
    const int w = width();
    const int needed = widthForText();
    if (needed <= w)
        return;
    const int grow = needed - w;
    const QList<QWidget *> children
        = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child == m_pLabel || child == m_pAdvLabel || child == m_pProgressBar
            || child == m_pCancelButton || child->isWindow())
            continue;
        if (child->x() + child->width() / 2 > w / 2)
            child->move(child->x() + grow, child->y());
    }
    if (minimumWidth() == maximumWidth()) {
        setFixedWidth(needed);
    } else {
        if (maximumWidth() < needed)
            setMaximumWidth(needed);
        resize(needed, height());
    }
    if (testAttribute(Qt::WA_Moved))
        move(qMax(0, x() - grow / 2), y());
}

void CProgressDialog::setRange(int minimum, int maximum)
{
    m_pProgressBar->setRange(minimum, maximum);
}

void CProgressDialog::setMinimum(int val)
{
    m_pProgressBar->setMinimum(val);
}

void CProgressDialog::setMaximum(int val)
{
    m_pProgressBar->setMaximum(val);
}

int CProgressDialog::value() const
{
    return m_pProgressBar->value();
}

void CProgressDialog::calcDecimalSpaces(int n)
{
    double x = n / 100.0;
    int count = 0;
    while (x > 1) {
        x /= 10;
        ++count;
    }
    m_nDecimalPlaces = count;
}

void CProgressDialog::hideCancelButton()
{
    m_cancelOffered = false;
    if (m_pCancelButton)
        m_pCancelButton->hide();
}

void CProgressDialog::requestCancel()
{
    if (m_cancelOffered)
        cancel();
}

void CProgressDialog::cancel()
{
    m_bCanceled = true;
    emit canceled();
}

QString CProgressDialog::percentText(double value, int maximum, int decimals)
{
    // 0 / 0 stays "nan", which leaves the bar's text as it was; any other
    // value over an empty range is 0 rather than "inf".
    if (maximum == 0 && value != 0.0 && !std::isnan(value))
        return QString::number(0.0, 'f', qMax(0, decimals));
    const double percent = value / maximum * 100.0;
    if (std::isnan(percent))
        return QStringLiteral("nan");
    return QString::number(percent, 'f', qMax(0, decimals));
}

void CProgressDialog::setValue(double val)
{
    m_pProgressBar->setValue(int(val));
    const QString text = percentText(val, m_pProgressBar->maximum(), m_nDecimalPlaces);
    if (text.toLower() != QLatin1String("nan"))
        m_pProgressBar->setFormat(text + QLatin1Char('%'));
}

void CProgressDialog::setValue(int val)
{
    setValue(double(val));
}

void CProgressDialog::setValueWait(double val, int milisec)
{
    if (milisec <= kEventInterval && m_sinceEvents.isValid()
        && m_sinceEvents.elapsed() < kEventInterval) {
        // The bar repaints at once for each new value it is given; a loop
        // that reports every step would spend its time on those paints. It
        // takes the value now and shows it when the events run next.
        m_pProgressBar->setUpdatesEnabled(false);
        setValue(val);
        m_pProgressBar->setUpdatesEnabled(true);
        return;
    }
    setValue(val);
    serveEventsFor(milisec);
    m_sinceEvents.start();
}

void CProgressDialog::setValueWait(double val)
{
    setValueWait(val, 1);
}

void CProgressDialog::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    m_pLabel->move(5, 5);
    m_pLabel->resize(w - 10, 20);
    m_pProgressBar->move(5, m_pLabel->y() + m_pLabel->height() + 5);
    m_pProgressBar->resize(w - 10, 25);
    // The built-in button is never shown: callers that want one add their
    // own and connect it to cancel().
    m_pCancelButton->hide();
    m_pCancelButton->resize(60, 25);
    m_pCancelButton->move(w - 65, h - 30);
    m_pAdvLabel->resize(w - 100, 20);
    m_pAdvLabel->move(7, 62);
}

void CProgressDialog::showEvent(QShowEvent *event)
{
    // A style sheet set since the texts may have widened them.
    fitText();
    m_ownerHadKeyboard = parentWidget() && QApplication::activeWindow() == parentWidget()->window();
    m_heldKeyboard = false;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, this, &CProgressDialog::showEventFinished);
    connect(timer, &QTimer::timeout, timer, &QObject::deleteLater);
    timer->start();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &CProgressDialog::takeBackFocus,
            Qt::UniqueConnection);
    event->accept();
}

void CProgressDialog::hideEvent(QHideEvent *event)
{
    disconnect(qApp, &QGuiApplication::focusWindowChanged, this, &CProgressDialog::takeBackFocus);
    if (m_handBackKeyboard && parentWidget())
        parentWidget()->window()->activateWindow();
    m_handBackKeyboard = false;
    QDialog::hideEvent(event);
}

void CProgressDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow())
        m_heldKeyboard = true;
    QDialog::changeEvent(event);
}

bool CProgressDialog::blocks(const QWindow *window) const
{
    if (!window || !isVisible() || QApplication::activeModalWidget() != this)
        return false;
    const QWindow *own = windowHandle();
    if (window == own)
        return false;
    if (windowModality() == Qt::ApplicationModal)
        return true;
    // Window-modal: the owner's window and the windows it stands on.
    for (const QWidget *owner = parentWidget(); owner; owner = owner->parentWidget()) {
        owner = owner->window();
        if (owner->windowHandle() == window)
            return true;
    }
    return false;
}

void CProgressDialog::takeBackFocus(QWindow *focused)
{
    if (blocks(focused))
        activateWindow();
}

void CProgressDialog::setVisible(bool visible)
{
    if (visible && !parentWidget() && windowModality() == Qt::WindowModal)
        setWindowModality(Qt::ApplicationModal);
    // The keyboard goes back to the window the box stood over when that had
    // it before and the program still has it: the box holds it, or no
    // window does because the box goes before the window system gave it the
    // keyboard. No window active after the box held the keyboard means that
    // another program has it now, and keeps it. Looked at before the hide,
    // which takes the box's activation away.
    if (!visible && isVisible()) {
        const QWidget *active = QApplication::activeWindow();
        m_handBackKeyboard = m_ownerHadKeyboard && (active == this || (!active && !m_heldKeyboard));
    }
    QDialog::setVisible(visible);
}

void CProgressDialog::closeEvent(QCloseEvent *event)
{
    // Only a close the program makes itself (its owner ending the work) is
    // carried out; the window manager's close would hide the box and free
    // the window under it while the work still reads the collection.
    // QDialog's own handling would hide the box on any close event; here
    // only QWidget::close() hides it, after the event is accepted.
    if (event->spontaneous() && isVisible()) {
        event->ignore();
        requestCancel();
        return;
    }
    event->accept();
}

void CProgressDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would hide the box on Escape.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        requestCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}
