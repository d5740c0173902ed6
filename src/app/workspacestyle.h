#pragma once

#include <QList>
#include <QString>
#include <Qt>

class QSplitter;

// Sizes and sheets of the workspace that follow the text scale, and the
// geometry of the four workspace layouts. Pure functions: the workspace
// calls them, tests call them without a window.
namespace WorkspaceStyle {

// Replaces the scalable-size markers of a stored sheet: "/*FONT_SCALE_12PX*/"
// by "font-size: n px;" (n = 12 x scale) and, with treeHeight set,
// "/*TREE_ITEM_HEIGHT_22PX*/" by "height: n px;" (n = 22 x scale).
QString scaleStyleSheet(QString sheet, double scale, bool treeHeight = true);

// A number as sheets write it: format 'g', precision 6 (12 x 1.5 gives 18).
QString scaledNumber(double value);

// The grid header's sheet and minimum height for a text scale.
QString gridHeaderSheet(double scale);
int gridHeaderMinimumHeight(double scale);

// The three buttons of the category panel: the grey flat rules appended to
// their kind-2 sheet.
QString sortButtonGreyRules();
QString expandButtonGreyRules();
QString collapseButtonGreyRules();

// The sheet of the "Series" button.
QString seriesButtonSheet();

// One of the four workspace layouts (0 "Vertical Split", 1 "Combined
// layout", 2 "Vertical", 3 "Horizontal").
struct Layout
{
    int previewTopOffset = 7;
    int previewHeightMargin = 4;
    Qt::Orientation rightOrientation = Qt::Horizontal;
    QList<int> leftSizes;
    QList<int> rightSizes;
    bool updatePreview = false;
};

// The layout number clamped to 0..3; leftSum is the current sum of the left
// splitter's two sizes (layout 2 keeps it, or uses 300 when it is 0).
Layout layoutFor(int number, int leftSum);

// Applies the layout to the two splitters; either may be null.
Layout applyLayout(int number, QSplitter *left, QSplitter *right);

// Stored pane widths for a splitter whose panes have `available` pixels
// (its width less its handles): kept when they fit, otherwise scaled down
// in proportion so that they add up to it.
QList<int> fitSizes(const QList<int> &stored, int available);

} // namespace WorkspaceStyle
