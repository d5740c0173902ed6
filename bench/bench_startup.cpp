// Time from process start to the first shown main window, with no database
// open. The benchmark starts itself as a child process several times: the
// child runs the program's start-up and reports when the main window is
// shown; the parent measures from starting the process to that report.
// The reference child shows a bare QMainWindow, so the ratio tells what the
// program's own start-up adds to starting any Qt window.
//
// Usage: bench_startup [runs]   (offscreen unless QT_QPA_PLATFORM is set)

#include "cappsettings.h"
#include "kn.h"
#include "startup.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

int runChild(int argc, char **argv, bool reference)
{
    Startup::prepareEnvironment();
    QApplication app(argc, argv);
    auto report = [] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
    };
    if (reference) {
        QMainWindow window;
        window.resize(1024, 650);
        window.show();
        report();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return QApplication::exec();
    }
    Startup::Options options;
    options.shown = [report](KN *window) {
        report();
        QTimer::singleShot(0, window, [window] { window->close(); });
    };
    return Startup::run(options);
}

double timeChild(const QString &mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), { mode });
    double ms = -1;
    while (child.waitForReadyRead(30000)) {
        if (child.readAll().contains("shown")) {
            ms = clock.nsecsElapsed() / 1e6;
            break;
        }
    }
    child.waitForFinished(30000);
    return ms;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], "--reference") == 0)
        return runChild(argc, argv, true);

    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 7;
    TestSupport::KnHome home;
    QCoreApplication app(argc, argv);
    {
        // A settings file, as after the first run: no agreement.
        CAppSettings settings;
        settings.saveSettings();
    }
    QTextStream out(stdout);
    timeChild(QStringLiteral("--child")); // warm-up
    QVector<double> program, reference;
    for (int i = 0; i < runs; ++i) {
        program << timeChild(QStringLiteral("--child"));
        reference << timeChild(QStringLiteral("--reference"));
    }
    const double p = median(program);
    const double r = median(reference);
    out << "process start to first shown main window, median of " << runs
        << " runs: " << QString::number(p, 'f', 1) << " ms\n"
        << "reference (bare QMainWindow):                            " << QString::number(r, 'f', 1)
        << " ms\n"
        << "ratio: " << QString::number(p / r, 'f', 2) << '\n';
    return 0;
}
