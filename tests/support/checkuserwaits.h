#pragma once

#include "userwaitcheck.h"

#include <QtTest>

namespace TestSupport {

namespace CheckUserWaitsDetail {
inline QtMessageHandler previous = nullptr;

inline void failOnWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && UserWaitCheck::isWarning(message))
        QTest::qFail(qPrintable(message), context.file ? context.file : __FILE__,
                     context.file ? context.line : __LINE__);
    if (previous)
        previous(type, context, message);
}
} // namespace CheckUserWaitsDetail

// Switches the user-wait check on for the rest of the test and makes its
// warning fail the case it comes in: a box that waits for the user during a
// formula pass without standing the pass's time still. Called from
// initTestCase of each test that runs a pass in a window, once QtTest has
// installed its own message handler, which this one hands every message on
// to.
inline void checkUserWaits()
{
    UserWaitCheck::setEnabled(true);
    const QtMessageHandler installed = qInstallMessageHandler(CheckUserWaitsDetail::failOnWarning);
    if (installed != CheckUserWaitsDetail::failOnWarning)
        CheckUserWaitsDetail::previous = installed;
}

} // namespace TestSupport
