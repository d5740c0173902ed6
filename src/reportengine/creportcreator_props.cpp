// The item properties of the designer's property grid: the rows for the
// selected item and their write-back.

#include "creportcreator.h"

#include "cdatafile.h"
#include "cpropertieswidget.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "statictranslate.h"

#include <QTimer>

#include <algorithm>

namespace {

// Builds the property-grid rows for the single selected item of the current page and writes edited
// rows back into that item. rowsFor picks a fixed row layout by the item's kind, and
// OnPropertyChanged reads the rows back by position, so both must list the same rows in the same
// order for each kind. A change of field binding through itemConverter can change what kind of
// item it is, so the rows are then rebuilt on a zero-delay timer, which OnPageSelectionChanged
// cancels by clearing m_rebuildQueued. The block order rows rely on renumberBlocks keeping block
// numbers contiguous from 0.
QStringList translated(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts)
        result << tr_(text);
    return result;
}

CPWItem *choiceRow(const QString &name, const QStringList &choices, int index)
{
    auto *row = new CPWItem(name, CPWItem::Choice);
    row->m_choices = choices;
    row->m_choice = index;
    return row;
}

CPWItem *alignmentRow(int alignment)
{
    auto *row = new CPWItem(tr_("Alignement"), CPWItem::Alignment);
    row->m_alignment = alignment;
    return row;
}

CPWItem *frameRow(int style)
{
    return choiceRow(tr_("Frame"), translated({ "None", "Solid" }), style);
}

// Inclusive range as text: numbers(1, 3) gives "1", "2", "3"; the list is empty when from exceeds
// to.
QStringList numbers(int from, int to)
{
    QStringList result;
    for (int i = from; i <= to; ++i)
        result << QString::number(i);
    return result;
}

// Free text labels are recognised by the field id prefix alone, whatever their type.
bool isFreeTextLabel(const CREPageItem *c)
{
    return c->fieldId.startsWith(QLatin1String("#text"));
}

// The one selected holder of the page with its content; null otherwise.
CREPageItem *selectedContent(CREPage *page, bool *oneSelected = nullptr)
{
    QList<CREPageItem *> selected;
    if (page)
        page->getSelected(selected, false);
    // oneSelected is true for exactly one selected holder even when that holder has no content, so
    // callers can tell that case from no selection.
    if (oneSelected)
        *oneSelected = selected.size() == 1;
    return selected.size() == 1 ? selected.first()->content : nullptr;
}

} // namespace

// The title from the data file's header for a field id; an empty string when there is no data file
// or the id is not found.
QString CReportCreator::fieldTitle(const QString &id) const
{
    const int i = m_dataFile ? m_dataFile->indexByFieldID(id) : -1;
    return i < 0 ? QString() : m_dataFile->doc.docHeader.at(i).title;
}

// Puts the block items of the current page back to numbers 0..n-1 in their present order. The
// stable sort keeps page item order among equal numbers: items numbered 5, 2, 2 in item order
// become 2, 0, 1.
void CReportCreator::renumberBlocks()
{
    CREPage *page = m_pReportPE->currentPage;
    QList<CREPageItem *> order;
    for (CREPageItem *holder : qAsConst(page->items))
        if (holder->content && holder->content->type == CREPageItem::TypeBlock)
            order << holder->content;
    std::stable_sort(order.begin(), order.end(), [](const CREPageItem *a, const CREPageItem *b) {
        return a->blockNumber < b->blockNumber;
    });
    for (int i = 0; i < order.size(); ++i)
        order.at(i)->blockNumber = i;
}

// Moves a block item to order position position and shifts the others so the numbers stay 0..n-1;
// it expects them to be so already, as rowsFor ensures. Each other block first closes the gap at
// the old number, then opens one at the new. Example with blocks 0..3, moving 1 to 3: the blocks
// at 2 and 3 become 1 and 2, and the moved one becomes 3. A target past the end gives n - 1.
void CReportCreator::moveBlock(CREPageItem *item, int position)
{
    const int d = item->blockNumber;
    const int c = position;
    QList<CREPageItem *> blocks;
    for (CREPageItem *holder : qAsConst(m_pReportPE->currentPage->items))
        if (holder->content && holder->content->type == CREPageItem::TypeBlock)
            blocks << holder->content;
    const int n = blocks.size();
    for (CREPageItem *b : qAsConst(blocks)) {
        const int e = b->blockNumber;
        const int shifted = e > d ? e - 1 : e;
        if (e > d || shifted >= c)
            b->blockNumber = shifted >= c ? shifted + 1 : shifted;
    }
    // The moved item's own number was shifted in the loop as well; it is overwritten here.
    item->blockNumber = c < n ? c : n - 1;
}

QVector<CPWItem *> CReportCreator::rowsFor(CREPageItem *c)
{
    if (isFreeTextLabel(c)) {
        auto *font = new CPWItem(tr_("Font"), c->font);
        // The font row carries the label text as its value as well.
        font->m_value = c->text;
        return { new CPWItem(tr_("Text"), c->text), new CPWItem(tr_("Color"), c->color), font,
                 frameRow(c->frameStyle), new CPWItem(tr_("Frame Color"), c->frameColor) };
    }
    switch (c->type) {
    case CREPageItem::TypeRecordImage:
        // Choice index 0 shows "1", so c->index is zero-based against the 29 offered numbers.
        return { choiceRow(tr_("Image") + QStringLiteral(" #"), numbers(1, 29), c->index),
                 alignmentRow(c->alignment),
                 choiceRow(tr_("Fit to"), translated({ "None", "Width" }), c->fitMode) };
    case CREPageItem::TypeBlock: {
        // Block numbers are made contiguous first, so that blockNumber is a valid index into the
        // 1..n choices and moveBlock later gets the numbering it expects.
        renumberBlocks();
        int n = 0;
        for (CREPageItem *holder : qAsConst(m_pReportPE->currentPage->items))
            if (holder->content && holder->content->type == CREPageItem::TypeBlock)
                ++n;
        return { choiceRow(tr_("Order") + QStringLiteral(" #"), numbers(1, n), c->blockNumber),
                 frameRow(c->frameStyle), new CPWItem(tr_("Frame Color"), c->frameColor) };
    }
    case CREPageItem::TypeAllImages:
        return { alignmentRow(c->alignment),
                 choiceRow(tr_("Image") + QStringLiteral(" #"),
                           QStringList { tr_("All"), "1", "2", "3" }, c->imageNumber) };
    case CREPageItem::TypeBarcode: {
        QStringList sources { tr_("some text") };
        for (const QString &id : qAsConst(m_barcodeFields))
            sources << fieldTitle(id);
        // A binding the list does not offer stays until the user picks.
        const int last = m_barcodeFields.lastIndexOf(c->fieldId);
        // Index 0 is the "some text" entry, so a bound field is shifted one past it. Example: a
        // fieldId equal to m_barcodeFields[2] gives 3, an empty fieldId 0, an unlisted one -1.
        const int index = last >= 0 ? last + 1 : (c->fieldId.isEmpty() ? 0 : -1);
        const QStringList kinds {
            tr_("QR Code"), tr_("Codabar"), tr_("Code 128"), tr_("Code 39"),
            tr_("Code 93"), tr_("EAN 13"),  tr_("EAN 8"),    tr_("Interleaved 2 of 5"),
            tr_("MSI"),     tr_("Postnet"), tr_("UPC")
        };
        return { choiceRow(tr_("Field"), sources, index),
                 choiceRow(tr_("Bar code"), kinds, c->barcodeKind),
                 new CPWItem(tr_("Text"), c->text), new CPWItem(tr_("Color"), c->color),
                 alignmentRow(c->alignment) };
    }
    default:
        break;
    }
    QVector<CPWItem *> rows { new CPWItem(tr_("Color"), c->color),
                              new CPWItem(tr_("Font"), c->font), alignmentRow(c->alignment),
                              frameRow(c->frameStyle),
                              new CPWItem(tr_("Frame Color"), c->frameColor) };
    // Items marked variable (itemConverter marks the page number, date and database name labels
    // so) get no Field row; they keep five rows and OnPropertyChanged then does not call
    // itemConverter for them.
    if (!c->isVariable) {
        QStringList titles;
        for (const QString &id : qAsConst(m_dataFields))
            titles << fieldTitle(id);
        // -1: a field the list does not offer; writing back leaves it bound.
        rows << choiceRow(tr_("Field"), titles, m_dataFields.lastIndexOf(c->fieldId));
    }
    return rows;
}

void CReportCreator::OnPageSelectionChanged()
{
    // Clearing the flag makes any rebuild still queued by OnPropertyChanged do nothing, since this
    // call rebuilds anyway.
    m_rebuildQueued = false;
    bool one = false;
    CREPageItem *c = selectedContent(m_pReportPE->currentPage, &one);
    // Several or no selected holders clear the grid, as does a plain image, which has no rows; a
    // free-text label is shown as one whatever its type. A single holder without content leaves
    // the grid as it was.
    if (!one)
        m_pProperties_->clear();
    else if (c && c->type == CREPageItem::TypeImage && !isFreeTextLabel(c))
        m_pProperties_->clear();
    else if (c)
        m_pProperties_->setList(rowsFor(c));
    updateStates();
}

void CReportCreator::OnPropertyChanged()
{
    // Nothing is written unless exactly one holder with content is selected.
    CREPageItem *c = selectedContent(m_pReportPE->currentPage);
    if (!c)
        return;
    const QVector<CPWItem *> &rows = m_pProperties_->rows();
    const int n = rows.size();
    bool changed = false;
    // Each kind checks the row count, so a grid still listing rows built for another kind is not
    // written back.
    if (isFreeTextLabel(c)) {
        if (n >= 5) {
            c->setText(rows[0]->m_value);
            c->color = rows[1]->m_color;
            c->font = rows[2]->m_font;
            c->frameStyle = rows[3]->m_choice;
            c->frameColor = rows[4]->m_color;
        }
    } else if (c->type == CREPageItem::TypeImage) {
    } else if (c->type == CREPageItem::TypeRecordImage) {
        if (n == 3) {
            c->index = rows[0]->m_choice;
            c->alignment = rows[1]->m_alignment;
            c->fitMode = rows[2]->m_choice;
        }
    } else if (c->type == CREPageItem::TypeBlock) {
        if (n == 3) {
            // moveBlock shifts the other blocks as well, so the order numbers stay a permutation
            // of 0..n-1.
            moveBlock(c, rows[0]->m_choice);
            c->frameStyle = rows[1]->m_choice;
            c->frameColor = rows[2]->m_color;
        }
    } else if (c->type == CREPageItem::TypeAllImages) {
        if (n == 2) {
            c->alignment = rows[0]->m_alignment;
            c->imageNumber = rows[1]->m_choice;
        }
    } else if (c->type == CREPageItem::TypeBarcode) {
        if (n >= 5) {
            // Choice 0 unbinds the barcode, 1..size picks m_barcodeFields[choice - 1], and -1 (an
            // unlisted binding) keeps the current field.
            const int source = rows[0]->m_choice;
            if (source == 0)
                c->fieldId.clear();
            else if (source > 0 && source <= m_barcodeFields.size())
                c->fieldId = m_barcodeFields.at(source - 1);
            c->barcodeKind = rows[1]->m_choice;
            c->setText(rows[2]->m_value);
            c->color = rows[3]->m_color;
            c->alignment = rows[4]->m_alignment;
        }
    } else if (n >= 5) {
        c->color = rows[0]->m_color;
        c->font = rows[1]->m_font;
        c->alignment = rows[2]->m_alignment;
        c->frameStyle = rows[3]->m_choice;
        c->frameColor = rows[4]->m_color;
        // A sixth row is the Field row that rowsFor adds only for non-variable items.
        if (n >= 6)
            itemConverter(c, m_pProperties_, 5, &changed);
    }
    // The rows are rebuilt once the editor that is emitting has returned.
    if (changed && !m_rebuildQueued) {
        // The flag lets only one rebuild be queued however many rows change before the event loop
        // runs again.
        m_rebuildQueued = true;
        // A zero-delay single shot tied to this object; the check inside skips it when a selection
        // change has rebuilt the rows meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (m_rebuildQueued)
                OnPageSelectionChanged();
        });
    }
    // The canvas repaints after every write-back, whether or not the binding changed.
    m_pReportPE->viewport()->update();
}

// Applies the Field row's choice at index row. With n data fields, choices below n bind that data
// field, n makes a free text label, and n + 1 to n + 3 make the page number, date and database
// name labels. Example with n = 4: choice 4 gives "#text", 6 gives "#date". Larger choices change
// nothing.
void CReportCreator::itemConverter(CREPageItem *item, CPropertiesWidget *grid, int row,
                                   bool *changed)
{
    if (!item || !grid || row < 0 || row >= grid->rows().size())
        return;
    const QString before = item->fieldId;
    const int a = grid->rows().at(row)->m_choice;
    const int n = m_dataFields.size();
    // A negative choice: the row shows a field it does not offer; no change.
    if (a < 0)
        return;
    if (a < n) {
        item->fieldId = m_dataFields.at(a);
        // The label text becomes the field's title, empty if the data file does not know the
        // field.
        item->setText(fieldTitle(item->fieldId));
        item->isVariable = false;
        item->isFreeText = false;
    } else if (a == n) {
        item->fieldId = QStringLiteral("#text");
        // Type and alignment are reset so that the item becomes a plain label.
        item->type = CREPageItem::TypeLabel;
        item->alignment = 0;
        item->isFreeText = true;
        item->isVariable = false;
    } else if (a <= n + 3) {
        static const char *const ids[] = { "#pagenumber", "#date", "#dbname" };
        const QString texts[] = { tr_("PAGE ") + QStringLiteral("#"), tr_("DATE"), tr_("DB NAME") };
        // a - n - 1 is 0, 1 or 2 here, indexing ids and texts in step.
        item->fieldId = QString::fromLatin1(ids[a - n - 1]);
        item->type = CREPageItem::TypeLabel;
        item->alignment = 0;
        item->isVariable = true;
        item->isFreeText = false;
        item->setText(texts[a - n - 1]);
    }
    // Only a different field id counts as a change, so rebinding to the same field queues no
    // rebuild.
    if (changed && item->fieldId != before)
        *changed = true;
}
