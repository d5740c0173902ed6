// A long loop on the GUI thread that reports each of 100,000 items to the
// progress dialog with setValueWait, as the database and import loops do.
// Prints the median of several runs and its ratio to a reference run that
// only sets the value (no event processing at all).

#include "cprogressdialog.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

namespace {

constexpr int kItems = 100000;
constexpr int kRuns = 5;

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double runOnce(bool wait)
{
    CProgressDialog dialog(QStringLiteral("Saving database..."), QString(), 0, kItems);
    dialog.calcDecimalSpaces(kItems);
    dialog.show();
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= kItems; ++i) {
        if (wait)
            dialog.setValueWait(i);
        else
            dialog.setValue(double(i));
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    dialog.close();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    QTextStream out(stdout);

    runOnce(true); // warm-up
    QVector<double> waited, reference;
    for (int run = 0; run < kRuns; ++run) {
        waited << runOnce(true);
        reference << runOnce(false);
    }
    const double w = median(waited);
    const double r = median(reference);
    out << "setValueWait once per item, " << kItems << " items: median "
        << QString::number(w, 'f', 1) << " ms over " << kRuns << " runs\n";
    out << "reference, setValue only: median " << QString::number(r, 'f', 1) << " ms\n";
    out << "ratio: " << QString::number(r > 0 ? w / r : 0.0, 'f', 2) << "\n";
    return 0;
}
