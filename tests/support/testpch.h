// Precompiled header of the tests: QtTest and the widget classes most tests
// use. Loading it costs less than parsing them again in each test.
#pragma once

#ifdef __cplusplus
#include <QtTest>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include "sanitizerslowdown.h"

// QtTest's waits without a limit of their own give up after 5 s, which a
// loaded machine passes while the program is right; they wait as long as
// any other wait for an event.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), TestSupport::eventWait(5000))
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                    \
    QTRY_VERIFY2_WITH_TIMEOUT((expr), (messageExpression), TestSupport::eventWait(5000))
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected)                                                             \
    QTRY_COMPARE_WITH_TIMEOUT((expr), (expected), TestSupport::eventWait(5000))
#endif
