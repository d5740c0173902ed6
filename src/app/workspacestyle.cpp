/*
 * Builds the scaled style-sheet texts and the splitter geometry of the workspace layouts. Sheet
 * helpers splice numbers formatted by scaledNumber into marker comments or fixed rule text; the
 * three grey button rule sets share one trio of colours. layoutFor picks sizes and orientation
 * from a clamped layout number; applyLayout reads the left splitter's current total, feeds it to
 * layoutFor and writes the result to both splitters; fitSizes shrinks stored pane widths to the
 * space there is.
 */
#include "workspacestyle.h"

#include <QSplitter>

namespace WorkspaceStyle {

QString scaledNumber(double value)
{
    // 'g' with precision 6 drops trailing zeros: 12 x 1.25 gives "15", 22 x 1.1 gives "24.2".
    return QString::number(value, 'g', 6);
}

QString scaleStyleSheet(QString sheet, double scale, bool treeHeight)
{
    // Every occurrence of each marker is replaced; a sheet without the markers comes back
    // unchanged.
    sheet.replace(QStringLiteral("/*FONT_SCALE_12PX*/"),
                  QStringLiteral("font-size: ") + scaledNumber(12 * scale) + QStringLiteral("px;"));
    if (treeHeight)
        sheet.replace(QStringLiteral("/*TREE_ITEM_HEIGHT_22PX*/"),
                      QStringLiteral("height: ") + scaledNumber(22 * scale)
                          + QStringLiteral("px;"));
    return sheet;
}

QString gridHeaderSheet(double scale)
{
    return QStringLiteral("QHeaderView::section  { font-size: ") + scaledNumber(12 * scale)
        + QStringLiteral("px;  }");
}

int gridHeaderMinimumHeight(double scale)
{
    // Truncates toward zero: a scale of 1.3 gives int(32.5) = 32.
    return int(25 * scale);
}

namespace {
// Shared by the sort, expand and collapse rules: normal, hover and pressed backgrounds.
const char kGrey[] = "#DDDDDD";
const char kGreyHover[] = "#EEEEEE";
const char kGreyPressed[] = "#BBBBBB";
} // namespace

QString sortButtonGreyRules()
{
    return QStringLiteral("CCategoryList QPushButton[willBeStillGray=\"true\"] { border-width: "
                          "0px; border-radius: 0px; background: ")
        + QLatin1String(kGrey)
        + QStringLiteral("; } CCategoryList QPushButton[willBeStillGray=\"true\"]:hover {  "
                         "border-radius: 0px; background: ")
        + QLatin1String(kGreyHover)
        + QStringLiteral("; }   CCategoryList "
                         "QPushButton[willBeStillGray=\"true\"]:pressed {  background: ")
        + QLatin1String(kGreyPressed) + QStringLiteral("; }");
}

QString expandButtonGreyRules()
{
    return QStringLiteral("CCategoryList  QToolButton[willBeStillGray=\"true\"] { border-width: "
                          "0px;  border-radius: 0px; background: ")
        + QLatin1String(kGrey)
        + QStringLiteral("; } CCategoryList QToolButton[willBeStillGray=\"true\"]:hover {  "
                         "border-radius: 0px; background: ")
        + QLatin1String(kGreyHover)
        + QStringLiteral("; }  CCategoryList "
                         "QToolButton[willBeStillGray=\"true\"]:pressed {  background: ")
        + QLatin1String(kGreyPressed) + QStringLiteral("; }");
}

QString collapseButtonGreyRules()
{
    return QStringLiteral(" CCategoryList QToolButton[willBeStillGray=\"true\"] { border-width: "
                          "0px;  border-radius: 0px; background: ")
        + QLatin1String(kGrey)
        + QStringLiteral("; } CCategoryList QToolButton[willBeStillGray=\"true\"]:hover {  "
                         "border-radius: 0px;background: ")
        + QLatin1String(kGreyHover)
        + QStringLiteral("; }  CCategoryList "
                         "QToolButton[willBeStillGray=\"true\"]:pressed {  background: ")
        + QLatin1String(kGreyPressed) + QStringLiteral("; }");
}

QString seriesButtonSheet()
{
    return QStringLiteral("QToolButton { background: transparent; border: none; color: #111111; "
                          "font-size: 12px; }                QToolButton:disabled {color: "
                          "#888888;}                QToolButton:hover {color: #dddddd;}");
}

Layout layoutFor(int number, int leftSum)
{
    Layout layout;
    layout.rightSizes = { 300, 300 };
    // Numbers below 0 act as layout 0 and above 3 as layout 3; every case keeps right sizes of 300
    // and 300.
    switch (qBound(0, number, 3)) {
    case 0:
        layout.leftSizes = { 100, 600 };
        break;
    case 1:
        // Layouts 1 and 3 turn the right splitter vertical and pull the preview up with a zero top
        // offset and a negative height margin.
        layout.previewTopOffset = 0;
        layout.previewHeightMargin = -3;
        layout.rightOrientation = Qt::Vertical;
        layout.leftSizes = { 150, 600 };
        break;
    case 2:
        // The first left pane gets 0 and the second the current left total: sizes 200 and 500 give
        // {0, 700}; a total of 0 gives 300.
        layout.leftSizes = { 0, leftSum == 0 ? 300 : leftSum };
        layout.updatePreview = true;
        break;
    default:
        layout.previewTopOffset = 0;
        layout.previewHeightMargin = -3;
        layout.rightOrientation = Qt::Vertical;
        layout.leftSizes = { 0, 300 };
        layout.updatePreview = true;
        break;
    }
    return layout;
}

Layout applyLayout(int number, QSplitter *left, QSplitter *right)
{
    // With no left splitter leftSum stays 0, so layout 2 falls back to 300.
    int leftSum = 0;
    if (left)
        for (int size : left->sizes())
            leftSum += size;
    const Layout layout = layoutFor(number, leftSum);
    if (right) {
        // Orientation is set before the sizes, which are then laid along the new direction.
        right->setOrientation(layout.rightOrientation);
        right->setSizes(layout.rightSizes);
    }
    if (left)
        left->setSizes(layout.leftSizes);
    return layout;
}

QList<int> fitSizes(const QList<int> &stored, int available)
{
    // Negative stored sizes count as 0, and the 64-bit sum keeps many large widths from
    // overflowing.
    qint64 total = 0;
    for (int size : stored)
        total += qMax(0, size);
    // Zero or negative space, or sizes that already fit, return the stored list untouched,
    // negatives included.
    if (available <= 0 || total <= available)
        return stored;
    QList<int> fitted;
    qint64 given = 0;
    qint64 before = 0;
    // Each pane ends where its share of the running total ends, so that the
    // rounding never adds up to more than what is there.
    for (int size : stored) {
        before += qMax(0, size);
        // Stored {100, 200, 300} into 300 (total 600) give ends 50, 150, 300 and so {50, 100,
        // 150}; {1, 1, 1} into 2 give ends 0, 1, 2 and so {0, 1, 1}, still adding up to 2.
        const qint64 end = before * available / total;
        // A negative stored size adds nothing to before, so its pane gets 0.
        fitted.append(int(end - given));
        given = end;
    }
    return fitted;
}

} // namespace WorkspaceStyle
