#include "userwaitcheck.h"

#include "timedwork.h"
#include "widgetslog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

QPointer<UserWaitCheck> &installed()
{
    static QPointer<UserWaitCheck> check;
    return check;
}

} // namespace

void UserWaitCheck::setEnabled(bool enabled)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || enabled == UserWaitCheck::enabled())
        return;
    if (enabled) {
        installed() = new UserWaitCheck(app);
        app->installEventFilter(installed());
    } else {
        delete installed().data();
    }
}

bool UserWaitCheck::enabled()
{
    return !installed().isNull();
}

QString UserWaitCheck::warningFor(const QString &className, const QString &title)
{
    return QStringLiteral("A box waits for the user under a formula pass outside a UserWait, so "
                          "the pass's time runs on: %1 \"%2\"")
        .arg(className, title);
}

bool UserWaitCheck::eventFilter(QObject *watched, QEvent *event)
{
    // A progress box is modal by its window modality, never by
    // WA_ShowModal: it waits for nobody.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->testAttribute(Qt::WA_ShowModal)
            && TimedWork::clockRuns()) {
            qCWarning(lcWidgets).noquote() << warningFor(
                QString::fromLatin1(widget->metaObject()->className()), widget->windowTitle());
        }
    }
    return QObject::eventFilter(watched, event);
}
