/*
 * Gives fixed names in the ShellGlyph namespace to icon glyph codes, each a hexadecimal code
 * converted to the fa::icon type declared in qtawesome.h, so the bars and ribbon can refer to a
 * glyph by name.
 */
#pragma once

#include "qtawesome.h"

// Font Awesome 4.7 glyphs of the shell's bars and ribbon, by the names the
// program's icon table gives them.
namespace ShellGlyph {
// constexpr at namespace scope makes each constant const with internal linkage, so every file that
// includes this header gets its own copy with no clash, and the values can be used in constant
// expressions.
constexpr fa::icon home = fa::icon(0xf015);
constexpr fa::icon file = fa::icon(0xf15b);
constexpr fa::icon sharealt = fa::icon(0xf1e0);
constexpr fa::icon cogs = fa::icon(0xf085);
constexpr fa::icon cog = fa::icon(0xf013);
constexpr fa::icon questioncircle = fa::icon(0xf059);
constexpr fa::icon foldero = fa::icon(0xf114);
constexpr fa::icon floppyo = fa::icon(0xf0c7);
constexpr fa::icon pluscircle = fa::icon(0xf055);
constexpr fa::icon plussquare = fa::icon(0xf0fe);
constexpr fa::icon infocircle = fa::icon(0xf05a);
constexpr fa::icon filetexto = fa::icon(0xf0f6);
constexpr fa::icon database = fa::icon(0xf1c0);
constexpr fa::icon hddo = fa::icon(0xf0a0);
constexpr fa::icon dropbox = fa::icon(0xf16b);
constexpr fa::icon times = fa::icon(0xf00d);
// A name is tied to its glyph only by its code here; a wrong code shows another glyph with no
// compile error.
constexpr fa::icon th = fa::icon(0xf00a);
constexpr fa::icon caretdown = fa::icon(0xf0d7);
constexpr fa::icon pictureo = fa::icon(0xf03e);
constexpr fa::icon idcardo = fa::icon(0xf2c3);
constexpr fa::icon piechart = fa::icon(0xf200);
constexpr fa::icon refresh = fa::icon(0xf021);
constexpr fa::icon filter = fa::icon(0xf0b0);
constexpr fa::icon checksquare = fa::icon(0xf14a);
constexpr fa::icon print = fa::icon(0xf02f);
constexpr fa::icon longarrowdown = fa::icon(0xf175);
constexpr fa::icon longarrowup = fa::icon(0xf176);
constexpr fa::icon signin = fa::icon(0xf090);
constexpr fa::icon signout = fa::icon(0xf08b);
constexpr fa::icon objectungroup = fa::icon(0xf248);
constexpr fa::icon unlockalt = fa::icon(0xf13e);
constexpr fa::icon archive = fa::icon(0xf187);
constexpr fa::icon pencil = fa::icon(0xf040);
constexpr fa::icon pencilsquareo = fa::icon(0xf044);
constexpr fa::icon folder = fa::icon(0xf07b);
constexpr fa::icon calendar = fa::icon(0xf073);
constexpr fa::icon calculator = fa::icon(0xf1ec);
constexpr fa::icon retweet = fa::icon(0xf079);
constexpr fa::icon undo = fa::icon(0xf0e2);
constexpr fa::icon trash = fa::icon(0xf1f8);
constexpr fa::icon book = fa::icon(0xf02d);
constexpr fa::icon envelopeo = fa::icon(0xf003);
constexpr fa::icon users = fa::icon(0xf0c0);
constexpr fa::icon bug = fa::icon(0xf188);
constexpr fa::icon check = fa::icon(0xf00c);
constexpr fa::icon columns = fa::icon(0xf0db);
} // namespace ShellGlyph
