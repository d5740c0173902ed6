/*
 * Width digits become runs of bar then space modules, alternating; past capacity they are only
 * counted.
 */
#include "symbolfill.h"

int widthsToModules(const char *widths, char *modules, int capacity)
{
    int count = 0;
    bool bar = true;
    for (const char *w = widths; *w; ++w) {
        for (int i = 0; i < *w - '0'; ++i) {
            if (count < capacity)
                modules[count] = bar ? 1 : 0;
            ++count;
        }
        bar = !bar;
    }
    return count;
}
