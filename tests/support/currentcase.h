#pragma once

#include <QString>
#include <QTest>

namespace TestSupport {

// The current test function and data row as QtTest's command line names
// them ("function:row"): what a child started afresh is asked to run.
inline QString currentCase()
{
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    return testCase;
}

} // namespace TestSupport
