#pragma once

#include "qtawesome.h"

// The arrow glyphs of the combo, spin and time boxes and the colour they are
// drawn in unless a style sheet says otherwise.
constexpr fa::icon kAweasomeArrowUp = fa::icon(61702);
constexpr fa::icon kAweasomeArrowDown = fa::icon(61703);
constexpr const char *kAweasomeArrowColor = "#4FADD8";
