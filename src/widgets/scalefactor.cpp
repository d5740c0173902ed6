/*
 * Computes screen scale factors in percent. The start-up screen width lives in file-local state:
 * recordStartupScreenWidth or setStartupScreenWidth fill it, and getScaleFactor reads it. The
 * functions that read the screen only gather numbers and pass them to the pure functions, which
 * can run without a screen.
 */
#include "scalefactor.h"
#include "widgetslog.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {
int s_startupScreenWidth = 0;

QRect primaryScreenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}
} // namespace

int scaleFactorForWidths(int currentWidth, int startupWidth)
{
    if (startupWidth <= 0)
        return 100;
    // Widened to 64 bits so the product cannot overflow int. For example, 2560 now against 1920 at
    // start-up gives 256000 / 1920 = 133.
    return int(qint64(currentWidth) * 100 / startupWidth);
}

int scaleFactor2For(const QSize &screenSize, double logicalDpi)
{
    const int longSide = std::max(screenSize.width(), screenSize.height());
    const int shortSide = std::min(screenSize.width(), screenSize.height());
    if (logicalDpi <= 0 || shortSide <= 0)
        return 100;
    const float aspect = float(longSide) / shortSide;
    // d is the smaller of two ratios. For example, 1920 x 1080 at 96 dpi gives a = 414720 / 170496
    // = 2.43 and b = 216 / 96 = 2.25, so d = 2.25; aspect 1.78 is below 2, so the result is 125.
    const double a = double(longSide) * 216 / (1776 * logicalDpi);
    const double b = double(shortSide) * 216 / (1080 * logicalDpi);
    const double d = std::min(a, b);
    // The order of the tests matters: the first that holds decides.
    if (aspect < 2) {
        if (d >= 3)
            return 100;
        if (d >= 2.2)
            return 125;
        if (d >= 2)
            return 150;
        if (d > 1.7)
            return 175;
        if (d >= 1.5)
            return 200;
        if (d >= 1.33)
            return 225;
        // When d is below 1.33, this ladder falls back to 100 instead of rising further.
        return 100;
    }
    // Screens with aspect 2 or more use this shorter ladder, and nothing falls through its last
    // test: its floor is 200.
    if (d >= 2.2)
        return 100;
    if (d > 1.7)
        return 125;
    if (d >= 1.5)
        return 150;
    if (d >= 1.2)
        return 175;
    return 200;
}

int startupScreenWidth()
{
    return s_startupScreenWidth;
}

void setStartupScreenWidth(int width)
{
    s_startupScreenWidth = width;
}

void recordStartupScreenWidth()
{
    s_startupScreenWidth = primaryScreenGeometry().width();
}

int getScaleFactor()
{
    const QRect geometry = primaryScreenGeometry();
    const int factor = scaleFactorForWidths(geometry.width(), s_startupScreenWidth);
    qCDebug(lcWidgets) << "getScaleFactor" << geometry.width() << s_startupScreenWidth << factor
                       << geometry;
    return factor;
}

int getScaleFactor2()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 100;
    return scaleFactor2For(screen->geometry().size(), screen->logicalDotsPerInch());
}
