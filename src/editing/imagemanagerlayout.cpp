/*
 * Computes where the image list editor's parts go. The size picks column or row form; the five
 * holders then step 120 / 5 = 24 units apart at the form scale, shifted by a pair chosen from
 * effective scale, orientation and screen width, and a holder starting near the far edge is
 * clipped. The list and separator take the area beside or below them.
 */
#include "imagemanagerlayout.h"

#include "aweasomepushbuttoncontainer.h"

#include <algorithm>

namespace {

constexpr int HolderCount = 5;
constexpr int Step = 120 / HolderCount;

struct Constants
{
    int k;
    int offset;
};

Constants constantsFor(double effectiveScale, bool column, bool wideScreen)
{
    if (effectiveScale == 1.0)
        return { 1, column ? -2 : 0 };
    if (effectiveScale == 1.5)
        return { 4, column ? (wideScreen ? -2 : -22) : (wideScreen ? 0 : -20) };
    return { 6, column ? (wideScreen ? 6 : -14) : (wideScreen ? 5 : -15) };
}

} // namespace

ImageManagerLayout imageManagerLayout(const QSize &size, double scale, int screenFactor,
                                      int screenWidth, int buttonSide)
{
    ImageManagerLayout layout;
    const int w = size.width();
    const int h = size.height();
    const double s = scale;
    const double effective = effectiveFormScale(scale, screenFactor);
    const int m = screenFactor == 75 ? 1 : 4;
    const int half = (Step - buttonSide) / 2;
    const bool wideScreen = screenWidth >= 1367;
    layout.column = w - 40 * s > h;
    const Constants c = constantsFor(effective, layout.column, wideScreen);
    if (layout.column) {
        const int x = (screenFactor == 75 || effective == 1.0) ? 2 : 4;
        for (int i = 0; i < HolderCount; ++i) {
            // Example: s = 1, effective scale 1.0, factor 100, buttonSide 20: half = 2, k = 1,
            // offset -2, m = 4, so holder 1 sits at y = 26 + 4 - 2 = 28.
            const int y = int((i * Step + half) * s + m * c.k + c.offset);
            int height = buttonSide;
            // A holder starting within buttonSide of the bottom is cut to end 2 pixels above it: h
            // = 100, y = 90 gives height 8; a holder lying wholly below keeps its full height.
            if (h - buttonSide <= y && y <= h)
                height = std::max(0, h - y - 2);
            layout.holders.append(QRect(x, y, buttonSide, height));
        }
        layout.list = QRect(int((4 * s + 35) * s), 1, int(w - 40 * s), h - 2);
        layout.separator = QRect(int(28 * s), m, 1, h - m - 5);
        return layout;
    }
    const int e = screenFactor == 75 ? 3 : 4;
    const int y0 = effective == 1.0 ? -2 : -1;
    for (int i = 0; i < HolderCount; ++i) {
        const int x = int((i * Step + half) * s + c.offset + m * c.k);
        int width = buttonSide;
        if (w - buttonSide <= x && x <= w)
            width = std::max(0, w - x - 2);
        layout.holders.append(QRect(x, y0 + e, width, buttonSide));
    }
    layout.list = QRect(m, int((e + 35) * s), w - 8, int(h - 43 * s));
    layout.separator = QRect(m, int(28 * s), w - m - 5, 1);
    return layout;
}
