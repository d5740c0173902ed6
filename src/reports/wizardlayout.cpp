/*
 * Computes the checklist and cards wizard's layout from its settings. compute derives the rows per
 * page from the page height and line height, lays out the block for the chosen mode, and then adds
 * the title row. Every value passes through trunc, which turns non-finite input into 0 and bounds
 * the rest to the int range, and through onStep, which truncates onto multiples of 7.5. The
 * helpers only append to the Layout passed in; both the checklist items and the title read
 * rowsPerPage, which compute sets first.
 */
#include "wizardlayout.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace WizardLayout {

namespace {

constexpr double s = snapStep;

QSize atLeastOne(int w, int h)
{
    return QSize(qMax(1, w), qMax(1, h));
}

void layChecklist(const Settings &in, const QSizeF &page, int lh, Layout *out)
{
    const int cols = qMax(1, in.columns);
    // Default page, two columns: (863.6 - 80) / 2 = 391.8, snapped to 390.
    const int bw = qMax(1, onStep((page.width() - 80) / cols));
    // Line height 3 gives (3 + 1) x 7.5 = 30.
    const int bh = qMax(1, trunc((lh + 1) * s));
    out->blockSize = atLeastOne(bw, bh);
    const int n = qMax(1, int(in.fields.size()));
    // Integer division; with no fields n is 1, so one field would take the whole width.
    const int cw = bw / n;
    const double step = cw / 1.32;
    for (int i = 0; i < in.fields.size(); ++i) {
        FieldPlacement f;
        f.fieldIndex = in.fields.at(i);
        // With cw 195 and i = 1: 195 / 1.32 + 10 = 157.7, snapped to 150, plus 3 gives 153.
        f.pos = QPoint(onStep(i * step + 10) + 3, 0);
        f.size = atLeastOne(cw, bh);
        f.imageNumber = 0;
        out->fields.append(f);
    }
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < out->rowsPerPage; ++r)
            out->blockItems.append(QPoint(onStep(7 * c + c * bw / 1.32) + in.origin.x() + 30,
                                          onStep(r * bh + 45) + in.origin.y()));
    }
}

void layCards(const Settings &in, const QSizeF &page, int lh, Layout *out)
{
    const int cols = qMax(1, in.columns);
    const int rows = qMax(1, in.rows);
    // Card sizes are counted in layout steps: 863.6 gives 115 steps, minus 6 and 2 columns is 107,
    // and 107 / 2 = 53. The height 1117.6 with 5 rows gives (148 - 14 - 5) / 5 = 25.
    const int cw = (trunc(trunc(page.width()) / s) - 6 - cols) / cols;
    const int ch = (trunc(trunc(page.height()) / s) - 14 - rows) / rows;
    out->blockSize = atLeastOne(trunc(cw * s), trunc(ch * s));

    // Negative image counts count as zero; the image slots follow the text fields, each showing
    // imageField.
    const int j = qMax(0, in.images);
    QVector<int> entries = in.fields;
    const int textCount = entries.size();
    for (int k = 0; k < j; ++k)
        entries.append(in.imageField);
    int k = 0;
    int t = 0;
    for (int i = 0; i < entries.size(); ++i) {
        FieldPlacement f;
        f.fieldIndex = entries.at(i);
        f.imageSlot = i >= textCount;
        if (in.cardLayout == Horizontal) {
            // Horizontal cards share the width among the image slots along a top band 40% of the
            // card high, with the texts below it.
            const int iw = j > 0 ? (cw - j) / j : 0;
            const int a = trunc(0.4 * ch);
            const int b = trunc(cw / 1.32 - 2);
            const int g = trunc(iw / 1.32 + 1);
            if (f.imageSlot) {
                f.pos = QPoint(onStep(k * trunc(g * s) + 15) - 5, 0);
                f.size = atLeastOne(trunc(iw * s), trunc(a * s));
            } else {
                f.pos = QPoint(17, trunc(trunc(lh * t + 3 + a / 1.32) * s) + 10);
                f.size = atLeastOne(trunc(b * s), 8 * lh);
            }
        } else {
            // Vertical cards stack the image slots in a left column 40% of the card wide, with the
            // texts beside them.
            const int ih = j > 0 ? (ch - j) / j : 0;
            const int a = trunc(0.4 * cw);
            const int g = trunc(ih / 1.32 + 1);
            if (f.imageSlot) {
                f.pos = QPoint(0, onStep(k * trunc(g * s)) + 10);
                f.size = atLeastOne(trunc(a * s), trunc(s * ih));
            } else {
                f.pos = QPoint(trunc((cw - a) * s) + 10, trunc((lh * t + 2) * s) + 10);
                f.size = atLeastOne(trunc(s * (cw - a - 1)), 8 * lh);
            }
        }
        // k numbers the image slots and t counts the text lines that set each text's offset.
        if (f.imageSlot) {
            f.imageNumber = k;
            ++k;
        } else {
            f.imageNumber = -1;
            ++t;
        }
        out->fields.append(f);
    }

    // With cw 53: 53 / 1.32 + 1 = 41.15, truncated to 41, and 41 x 7.5 = 307, so column 1 sits at
    // onStep(322) = 315 plus the origin.
    const int gw = trunc(cw / 1.32 + 1);
    const int gh = trunc(ch / 1.32 + 1);
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r)
            out->blockItems.append(QPoint(onStep(c * trunc(gw * s) + 15) + in.origin.x(),
                                          onStep(r * trunc(gh * s) + 45) + in.origin.y()));
    }
}

void layTitle(const Settings &in, const QSizeF &page, int lh, Layout *out)
{
    // Only the top and bottom choices add labels.
    if (in.title != TitleTop && in.title != TitleBottom)
        return;
    // Checklist labels shift by the same 30 as its block items.
    const int xo = in.mode == Cards ? in.origin.x() : in.origin.x() + 30;
    const int y = in.title == TitleTop ? in.origin.y() + 7
                                       : trunc(trunc(lh * s) * (out->rowsPerPage - 3) * 1.75);
    const QSize size = atLeastOne(160, trunc(lh * s));
    out->labels.append(
        { Label::Title, QPoint(trunc(xo + (page.width() * 0.5 - 80) - 80), y), size });
    if (in.date)
        out->labels.append({ Label::Date, QPoint(xo, y), size });
    if (in.pageNumbers)
        out->labels.append({ Label::PageNumber, QPoint(trunc(page.width() - 220), y), size });
}

} // namespace

int trunc(double v)
{
    // NaN and infinities give 0, and the clamp to plus or minus the int maximum keeps the cast in
    // range.
    if (!std::isfinite(v))
        return 0;
    constexpr double bound = std::numeric_limits<int>::max();
    return int(qBound(-bound, std::trunc(v), bound));
}

int onStep(double v)
{
    // For example 22 / 7.5 = 2.93 truncates to 2, which gives 15.
    return trunc(trunc(trunc(v) / s) * s);
}

Layout compute(const Settings &in)
{
    Layout out;
    const QSizeF page = in.page;
    const int lh = in.lineHeight;
    // Default page, line height 3: 747.6 becomes 747 / 7.5 = 99, so 742; 742 / 7.5 = 98, and 98 /
    // 4 = 24 rows.
    out.rowsPerPage = trunc(trunc(trunc(trunc(page.height() - 370) / s) * s) / s) / (lh + 1);
    if (in.mode == Cards)
        layCards(in, page, lh, &out);
    else
        layChecklist(in, page, lh, &out);
    layTitle(in, page, lh, &out);
    return out;
}

} // namespace WizardLayout
