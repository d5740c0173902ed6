#pragma once

#include <QSize>

// Screen scale factors, in percent.
//
// getScaleFactor compares the primary screen's current width with its width at
// start-up; getScaleFactor2 derives an interface scale from the primary
// screen's size and logical resolution. The pure forms take the numbers as
// arguments so that they work without a screen.

// currentWidth * 100 / startupWidth (integer division). A start-up width that
// was never recorded (0 or less) gives 100.
int scaleFactorForWidths(int currentWidth, int startupWidth);

// The interface scale for a screen of the given pixel size and logical dots
// per inch: one of 100, 125, 150, 175, 200 or 225. A dpi of 0 or less gives 100.
int scaleFactor2For(const QSize &screenSize, double logicalDpi);

// The primary screen's width recorded at start-up; 0 until recorded.
int startupScreenWidth();
void setStartupScreenWidth(int width);
// Records the width of the primary screen's geometry; start-up calls it once
// before the main window is built. Needs a GUI application.
void recordStartupScreenWidth();

// The two factors for the primary screen. Need a GUI application.
int getScaleFactor();
int getScaleFactor2();
