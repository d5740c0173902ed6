/*
 * Shows a two-column grid of named properties and lets the user edit each value in place: plain
 * text in its cell, colours and fonts through a button that opens a dialog, alignments and choices
 * through combo boxes. setList takes the rows and owns them from then on, deleting them on the
 * next clear, reuse or destruction; it builds an editor per row, or moves over the editors of the
 * rows shown before when the kinds line up. Every editor signal funnels through
 * CPWItem::itemButtonClicked into OnItemsActions, which writes the value back into the row;
 * OnItemsChanged then copies the text cells and emits dataChanged. m_signalDepth counts handlers
 * in progress, so a rebuild started from inside one defers deleting the widgets whose signal is
 * still running. The colour and font dialogs are reached through replaceable static function
 * pointers, which restoreDialogs puts back.
 */
#include "cpropertieswidget.h"

#include "aweasomecombobox.h"
#include "aweasometablewidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccolordialog.h"
#include "ctextdlg.h"
#include "ctextdlgwin.h"
#include "statictranslate.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidgetItem>

#include <algorithm>

namespace {

const QString gridClass = QStringLiteral("CPropertiesWidget");

// Runs the colour dialog modally; colour is written only when the dialog is accepted and its mode
// is not 255, so cancelling leaves the caller's value as it was.
bool runColourDialog(CAppSettings *settings, QColor &colour)
{
    auto *dialog = new CColorDialog(settings, true, nullptr);
    dialog->slotSetColor(colour);
    dialog->slotUpdate();
    dialog->setWindowModality(Qt::ApplicationModal);
    const bool ok = dialog->exec() == QDialog::Accepted && dialog->mode != 255;
    if (ok)
        colour = dialog->color;
    dialog->hide();
    delete dialog;
    return ok;
}

// Opens the font dialog host with the current font and sample text; an m_nResult of 0 counts as
// accepted, and only then is font replaced.
bool runFontDialog(CDataFile *df, CAppSettings *settings, QWidget *parent, QFont &font,
                   const QString &sample)
{
    auto *window = new CTextDlgWin(df, settings, parent);
    window->m_pTextDlg->SetFont(font);
    window->m_pTextDlg->SetText(sample);
    window->exec();
    const bool ok = window->m_pTextDlg->m_nResult == 0;
    if (ok)
        font = window->m_pTextDlg->GetFont();
    delete window;
    return ok;
}

// Counts an editor signal being handled for as long as it lives.
struct SignalScope
{
    explicit SignalScope(int &depth)
        : depth(depth)
    {
        ++depth;
    }
    ~SignalScope() { --depth; }
    // A reference, so a scope must end before the counter it counts goes away.
    int &depth;
};

} // namespace

// Defaults for the dialog hooks; they can be replaced, and restoreDialogs resets them to these.
CPropertiesWidget::ColourChooser CPropertiesWidget::chooseColour = runColourDialog;
CPropertiesWidget::FontChooser CPropertiesWidget::chooseFont = runFontDialog;

void CPropertiesWidget::restoreDialogs()
{
    chooseColour = runColourDialog;
    chooseFont = runFontDialog;
}

CPWItem::CPWItem() = default;

// Kind given directly; the value fields keep their defaults.
CPWItem::CPWItem(const QString &name, int kind)
    : m_kind(kind)
    , m_name(name)
{
}

CPWItem::CPWItem(const QString &name, const QString &value)
    : m_value(value)
    , m_kind(Text)
    , m_name(name)
{
}

CPWItem::CPWItem(const QString &name, const QColor &colour)
    : m_color(colour)
    , m_kind(Colour)
    , m_name(name)
{
}

CPWItem::CPWItem(const QString &name, const QFont &font)
    : m_font(font)
    , m_kind(Font)
    , m_name(name)
{
}

// Does nothing before a combo exists; option -1 stands for 5, the option makeCombo uses for
// alignment boxes.
void CPWItem::initComboBox(int option)
{
    if (!m_combo)
        return;
    m_combo->setEnablePopupFix(true);
    m_combo->setPopupFixOption(option == -1 ? 5 : option);
}

// Buttons and combos raise the same signal, so the grid handles both in the one slot
// OnItemsActions.
void CPWItem::OnItemButton()
{
    emit itemButtonClicked(this);
}

void CPWItem::OnItemCombo(int)
{
    emit itemButtonClicked(this);
}

// clear leaves an empty table with its header labels; the columns are sized on the first resize.
CPropertiesWidget::CPropertiesWidget(CDataFile *df, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_dataFile(df)
    , m_settings(settings)
{
    makeTable();
    clear();
}

CPropertiesWidget::~CPropertiesWidget()
{
    // Forced to 0 so clear deletes the rows right away instead of scheduling them.
    m_signalDepth = 0;
    clear();
}

void CPropertiesWidget::makeTable()
{
    m_table = new AweasomeTableWidget(m_settings, gridClass, this);
    // With the vertical bar always shown, the width left for the columns does not depend on the
    // number of rows.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setRowCount(0);
    m_table->setColumnCount(2);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    if (m_settings && m_settings->style)
        m_settings->style->setWidgetStyle(m_table, DlgEditor, WtKeepSheet);
}

void CPropertiesWidget::clear()
{
    // Disconnected first so removing cells does not run OnItemsChanged against rows about to be
    // deleted.
    disconnect(m_table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
    const QVector<CPWItem *> old = m_rows;
    m_rows.clear();
    if (m_signalDepth > 0) {
        // An editor of this grid is emitting: its table, widgets and rows
        // go once the signal has returned, and a fresh table takes over.
        AweasomeTableWidget *oldTable = m_table;
        oldTable->hide();
        oldTable->blockSignals(true);
        // Rows drop their editor pointers because the editors are cell widgets owned by the old
        // table and go with it; disconnecting keeps a late itemButtonClicked from reaching this
        // grid.
        for (CPWItem *row : old) {
            row->disconnect(this);
            row->m_button = nullptr;
            row->m_combo = nullptr;
            row->deleteLater();
        }
        oldTable->deleteLater();
        makeTable();
        placeTable();
        m_table->show();
    } else {
        // QTableWidget::clear also removes the header items, which is why the labels are set again
        // below.
        m_table->clear();
        qDeleteAll(old);
    }
    m_table->setRowCount(0);
    m_table->setHorizontalHeaderLabels({ tr_("Property"), tr_("Value") });
}

void CPropertiesWidget::setList(const QVector<CPWItem *> &rows)
{
    // Reuse changes only texts and choices, then resizes the name column for the new names.
    if (canReuseEditors(rows)) {
        reuseEditors(rows);
        placeTable();
        return;
    }
    clear();
    // The grid now owns these rows; a later clear or reuse deletes them.
    m_rows = rows;
    m_table->setRowCount(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r)
        showRow(r, m_rows.at(r));
    // Connected only after every cell is filled.
    connect(m_table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
    placeTable();
}

// Rows of the same kinds as those shown keep the editors in place (making
// and styling them is the slow part of a selection change); never while an
// editor of the grid is emitting.
bool CPropertiesWidget::canReuseEditors(const QVector<CPWItem *> &rows) const
{
    // An empty list or a different row count always rebuilds.
    if (m_signalDepth > 0 || rows.isEmpty() || rows.size() != m_rows.size())
        return false;
    for (int r = 0; r < rows.size(); ++r) {
        const CPWItem *old = m_rows.at(r);
        // A row that is both old and new would be deleted with the old ones at the end of
        // reuseEditors, so such a list rebuilds instead. Example: Text, Colour, Choice after Text,
        // Colour, Choice reuses; Text, Font, Choice rebuilds.
        if (rows.at(r)->m_kind != old->m_kind || rows.contains(const_cast<CPWItem *>(old)))
            return false;
        switch (old->m_kind) {
        case CPWItem::Text:
            if (!m_table->item(r, 1))
                return false;
            break;
        case CPWItem::Colour:
        case CPWItem::Font:
            if (!old->m_button)
                return false;
            break;
        case CPWItem::Alignment:
        case CPWItem::Choice:
        case CPWItem::EditableChoice:
            if (!old->m_combo)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

void CPropertiesWidget::reuseEditors(const QVector<CPWItem *> &rows)
{
    disconnect(m_table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
    const QVector<CPWItem *> old = m_rows;
    m_rows = rows;
    for (int r = 0; r < rows.size(); ++r) {
        CPWItem *row = rows.at(r);
        CPWItem *was = old.at(r);
        m_table->item(r, 0)->setText(row->m_name);
        switch (row->m_kind) {
        case CPWItem::Text:
            m_table->item(r, 1)->setText(row->m_value);
            break;
        case CPWItem::Colour:
        case CPWItem::Font:
            // The button moves from the old row to the new one; its clicks stop reaching the old
            // row, which is deleted at the end.
            row->m_button = was->m_button;
            was->m_button = nullptr;
            disconnect(row->m_button, nullptr, was, nullptr);
            connect(row->m_button, &QPushButton::clicked, row, &CPWItem::OnItemButton);
            connect(row, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
            break;
        case CPWItem::Alignment:
        case CPWItem::Choice:
        case CPWItem::EditableChoice: {
            AweasomeComboBox *box = was->m_combo;
            was->m_combo = nullptr;
            disconnect(box, nullptr, was, nullptr);
            // Refilling and selecting below emit nothing while the blocker lives.
            const QSignalBlocker blocker(box);
            QStringList entries = row->m_choices;
            // Out-of-range choices show the first entry: m_choice 5 with three entries shows entry
            // 0.
            int index = row->m_choice < 0 || row->m_choice >= entries.size() ? 0 : row->m_choice;
            if (row->m_kind == CPWItem::Alignment) {
                entries = QStringList { tr_("Left"), tr_("Center"), tr_("Right") };
                // m_alignment 2 shows Right, 4 shows Center and any other value Left;
                // OnItemsActions writes 2, 4 or 1 back.
                index = row->m_alignment == 2 ? 2 : row->m_alignment == 4 ? 1 : 0;
            }
            QStringList shown;
            for (int i = 0; i < box->count(); ++i)
                shown << box->itemText(i);
            // The box is refilled only when its entries differ from those wanted.
            if (shown != entries) {
                box->clear();
                box->addItems(entries);
            }
            box->setCurrentIndex(index);
            if (row->m_kind == CPWItem::EditableChoice)
                box->setEditText(row->m_value);
            row->m_combo = box;
            connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), row,
                    &CPWItem::OnItemCombo);
            connect(row, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
            break;
        }
        default:
            break;
        }
    }
    // Old rows go only after their editors have been handed over.
    qDeleteAll(old);
    connect(m_table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
}

void CPropertiesWidget::showRow(int r, CPWItem *row)
{
    // Name cells are selectable but never editable; kinds not handled below get only a name cell.
    m_table->setRowHeight(r, 22);
    auto *name = new QTableWidgetItem(row->m_name);
    name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    m_table->setItem(r, 0, name);
    switch (row->m_kind) {
    case CPWItem::Text: {
        auto *value = new QTableWidgetItem(row->m_value);
        value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        m_table->setItem(r, 1, value);
        break;
    }
    case CPWItem::Colour:
    case CPWItem::Font: {
        // Parentless until setCellWidget hands it to the table.
        row->m_button = new QPushButton(QStringLiteral("..."));
        connect(row->m_button, &QPushButton::clicked, row, &CPWItem::OnItemButton);
        connect(row, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
        m_table->setCellWidget(r, 1, row->m_button);
        break;
    }
    case CPWItem::Alignment: {
        const int index = row->m_alignment == 2 ? 2 : row->m_alignment == 4 ? 1 : 0;
        m_table->setCellWidget(
            r, 1, makeCombo(row, { tr_("Left"), tr_("Center"), tr_("Right") }, index, 5));
        break;
    }
    case CPWItem::Choice:
    case CPWItem::EditableChoice: {
        const int n = row->m_choices.size();
        const int index = row->m_choice < 0 || row->m_choice >= n ? 0 : row->m_choice;
        m_table->setCellWidget(r, 1, makeCombo(row, row->m_choices, index, 6));
        break;
    }
    default:
        break;
    }
}

AweasomeComboBox *CPropertiesWidget::makeCombo(CPWItem *row, const QStringList &entries, int index,
                                               int option)
{
    // Made without a parent; the caller's setCellWidget gives it to the table.
    auto *box = new AweasomeComboBox(true, gridClass, m_settings, nullptr);
    box->addItems(entries);
    if (m_settings && m_settings->style)
        m_settings->style->setWidgetStyle(box, DlgEditor, WtComboBox);
    box->updateStyle();
    // The index is set before the combo is connected, so the initial choice does not call
    // OnItemsActions.
    box->setCurrentIndex(index);
    if (row->m_kind == CPWItem::EditableChoice) {
        box->setEditable(true);
        // The typed value may differ from every entry.
        box->setEditText(row->m_value);
    }
    row->m_combo = box;
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), row, &CPWItem::OnItemCombo);
    connect(row, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
    row->initComboBox(option);
    return box;
}

void CPropertiesWidget::OnItemsActions(CPWItem *item)
{
    // Counts while a dialog runs and while dataChanged is out, so a receiver that rebuilds the
    // grid takes clear's deferred path.
    SignalScope scope(m_signalDepth);
    // A row no longer shown is not edited, but the text cells are still read back and dataChanged
    // still fires.
    if (m_rows.contains(item)) {
        switch (item->m_kind) {
        case CPWItem::Colour: {
            QColor colour = item->m_color;
            if (chooseColour(m_settings, colour))
                item->m_color = colour;
            break;
        }
        case CPWItem::Font: {
            QWidget *owner = this;
            // The font dialog hangs off the widget three parents above this one, or the highest
            // found if there are fewer.
            for (int i = 0; i < 3 && owner->parentWidget(); ++i)
                owner = owner->parentWidget();
            // The sample is the edited row's own value when the first row has a value, else
            // "Text".
            const QString sample = !m_rows.first()->m_value.isEmpty() ? item->m_value : tr_("Text");
            QFont font = item->m_font;
            if (chooseFont(m_dataFile, m_settings, owner, font, sample))
                item->m_font = font;
            break;
        }
        case CPWItem::Alignment: {
            const int index = item->m_combo ? item->m_combo->currentIndex() : 0;
            // Index back to the stored value: Right gives 2, Center 4, Left (and anything else) 1.
            item->m_alignment = index == 2 ? 2 : index == 1 ? 4 : 1;
            break;
        }
        case CPWItem::Choice:
            // -1 from an emptied box is stored as 0.
            item->m_choice = item->m_combo ? qMax(0, item->m_combo->currentIndex()) : 0;
            break;
        case CPWItem::EditableChoice:
            if (item->m_combo)
                item->m_value = item->m_combo->currentText();
            break;
        default:
            break;
        }
    }
    OnItemsChanged();
}

// Ignores which cell changed: every text row is read back from its value cell each time.
void CPropertiesWidget::OnItemsChanged(QTableWidgetItem *)
{
    SignalScope scope(m_signalDepth);
    for (int r = 0; r < m_rows.size(); ++r) {
        CPWItem *row = m_rows.at(r);
        if (row->m_kind != CPWItem::Text)
            continue;
        if (QTableWidgetItem *cell = m_table->item(r, 1))
            row->m_value = cell->text();
    }
    emit dataChanged();
}

void CPropertiesWidget::placeTable()
{
    const int w = width();
    const int h = height();
    // Insets of 3 and 2 pixels leave the table 5 narrower and 4 shorter than the panel.
    m_table->setGeometry(3, 2, w - 5, h - 4);
    // The names whole where the panel allows: their column takes what its
    // longest name needs, between two fifths and three fifths of the width.
    const QFontMetrics metrics(m_table->font());
    // Room for the cell's focus-frame margin on both sides, plus a few pixels.
    const int margin
        = 2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1)
        + 2;
    int names = 0;
    for (const CPWItem *row : qAsConst(m_rows))
        names = std::max(names, metrics.horizontalAdvance(row->m_name) + margin);
    if (const QTableWidgetItem *header = m_table->horizontalHeaderItem(0))
        names = std::max(names, metrics.horizontalAdvance(header->text()) + margin);
    // Example at 300 pixels wide: the bounds are 115 and 175, so a widest name of 90 gets 115 and
    // one of 200 gets 175; the value column then takes 300 - 20 - 115 = 165. std::max keeps the
    // upper bound from falling below the lower one for a negative width, as std::clamp requires.
    const int nameWidth
        = std::clamp(names, int(0.4 * w - 5), std::max(int(0.4 * w - 5), int(0.6 * w - 5)));
    m_table->setColumnWidth(0, nameWidth);
    // Never negative, however narrow the panel.
    m_table->setColumnWidth(1, std::max(0, w - 20 - nameWidth));
}

void CPropertiesWidget::resizeEvent(QResizeEvent *)
{
    placeTable();
}

void CPropertiesWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Draws the style-sheet background, which a plain QWidget subclass does not draw by itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
