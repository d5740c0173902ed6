#pragma once

#include <QFont>
#include <QString>

// The process-wide access to the Font Awesome 4.7 icon font from which every
// glyph of the widget set is drawn. Static operations only; GUI thread only.
class IconEngine
{
public:
    // A glyph's bare code point; -1 means no glyph. Any code point may be cast.
    enum IconAweasome : int {
        IconNone = -1,
        IconCircle = 0xf111,
        IconPlus = 0xf067,
        IconMinus = 0xf068,
        IconCog = 0xf013,
        IconCheck = 0xf00c,
        IconSpinner = 0xf110,
        IconAddressBook = 0xf2b9,
    };

    IconEngine() { }

    // The one-character string of the glyph, loading the font first when it
    // is not loaded (reload: forget the loaded font and load it again). An
    // empty string when the font cannot be loaded or the code is negative.
    static QString text(IconAweasome code, bool reload = false);
    // A font of the icon family with default size and weight; callers set
    // the pixel size. Loads the font when needed.
    static QFont getFont(bool reload = false);
    // The family name of the loaded font; empty before the first load.
    static QString getFontName();
    // The font file: "fonts/fontawesome-4.7.0.ttf" in the resource folder.
    static QString fontFilePath();
};
