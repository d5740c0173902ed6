/*
 * Edits the named filters stored in the open database, changing them directly in its document. The
 * right-hand list shows two fixed rows, None and Search, followed by one row per stored filter.
 * Picking a stored filter fills the left tree with its conditions, and picking a condition loads
 * it into the editor row below (join, field, operator, value, case). Add, Apply and the left
 * Delete change the filter's condition list and rebuild the tree; New, Rename and the right Delete
 * change the filter list. After each rebuild, updateState enables the buttons, and
 * CDataFilterDlgWin hosts the widget.
 */
#include "cdatafilterdlg.h"

#include "appwindowhooks.h"
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasometreewidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlgwin.h"
#include "fastsearch.h"
#include "filterelementvalue.h"
#include "statictranslate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// Object name of the dialog, also handed to each of its themed lists and combo boxes.
const QString kClassName = QStringLiteral("CDataFilterDlg");
// Fixed size of the dialog; the host window is locked to it and Done is placed from it.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Join labels in the order of the stored join codes 1 to 4, so code 3 sits at index 2 (AND).
QStringList joinLabels()
{
    return { tr_("OR"), tr_("OR NOT"), tr_("AND"), tr_("AND NOT") };
}

// The four comparison signs are shown as they are.
QStringList operatorLabels()
{
    // Labels in the order of the operator codes 1 to 10: code n sits at index n-1, so code 3 is
    // Contains.
    return { tr_("Equal"),        tr_("Not Equal"),     tr_("Contains"),     tr_("Not Contains"),
             QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<="),
             tr_("Starts with"),  tr_("Ends with") };
}

// Makes a child button at a fixed place and size; the dialog uses absolute geometry, not layouts.
QPushButton *button(const QString &text, QWidget *parent, int x, int y, int w, int h)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

} // namespace

// Stored operator code 1..10 to its combo index; any other code shows as index 0 (Equal). For
// example, 3 gives 2 and 0 gives 0.
int CDataFilterDlg::opToID(int code)
{
    return code >= 1 && code <= 10 ? code - 1 : 0;
}

// Inverse of opToID: combo index 0..9 to code 1..10; -1 (no pick) stores code 1.
int CDataFilterDlg::idToOp(int index)
{
    return index >= 0 && index <= 9 ? index + 1 : 1;
}

// Same mapping for join codes 1..4; an out-of-range code shows as OR.
int CDataFilterDlg::flopToID(int code)
{
    return code >= 1 && code <= 4 ? code - 1 : 0;
}

// Combo index 0..3 to join code 1..4; anything else stores 1 (OR).
int CDataFilterDlg::idToFlop(int index)
{
    return index >= 0 && index <= 3 ? index + 1 : 1;
}

CDataFilterDlg::CDataFilterDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    setObjectName(kClassName);
    resize(kWidth, kHeight);

    m_pElemTree = new AweasomeTreeWidget(settings, kClassName, this);
    m_pElemTree->setGeometry(10, 10, 550, 460);
    m_pElemTree->setHeaderHidden(true);
    m_pElemTree->setColumnCount(1);
    connect(m_pElemTree, &QTreeWidget::currentItemChanged, this, &CDataFilterDlg::OnItemChanged);

    m_pFilterList = new AweasomeListWidget(settings, kClassName, this);
    m_pFilterList->setGeometry(590, 10, 200, 460);
    m_pFilterList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pFilterList->setViewMode(QListView::ListMode);
    m_pFilterList->setFlow(QListView::TopToBottom);
    m_pFilterList->setMovement(QListView::Static);
    // Picking a filter rebuilds the condition tree; updateList blocks this while it refills the
    // list.
    connect(m_pFilterList, &QListWidget::itemSelectionChanged, this,
            &CDataFilterDlg::OnFilterItemChanged);

    m_pDelElem = button(tr_("Delete"), this, 10, 475, 100, 22);
    connect(m_pDelElem, &QPushButton::clicked, this, &CDataFilterDlg::OnDelElem);
    m_pNew = button(tr_("New"), this, 590, 475, 65, 22);
    connect(m_pNew, &QPushButton::clicked, this, &CDataFilterDlg::OnNew);
    m_pDelete = button(tr_("Delete"), this, 658, 475, 65, 22);
    connect(m_pDelete, &QPushButton::clicked, this, &CDataFilterDlg::OnDelete);
    m_pRename = button(tr_("Rename"), this, 726, 475, 65, 22);
    connect(m_pRename, &QPushButton::clicked, this, &CDataFilterDlg::OnRenameFolter);

    m_pJoin = new AweasomeComboBox(true, kClassName, settings, this);
    m_pJoin->setGeometry(10, 510, 100, 22);
    m_pJoin->addItems(joinLabels());

    m_pField = new AweasomeComboBox(true, kClassName, settings, this);
    m_pField->setGeometry(120, 510, 150, 22);
    // Only searchable fields are offered, and each entry keeps its header index as data. Combo
    // positions and field indices therefore differ, and findData and currentData translate between
    // them.
    if (dataFile) {
        const QVector<CDataFile::sdtype> &header = dataFile->doc.docHeader;
        for (int i = 0; i < header.size(); ++i) {
            if (FastSearch::isSearchableType(header.at(i).type))
                m_pField->addItem(header.at(i).title, i);
        }
    }

    m_pOperator = new AweasomeComboBox(true, kClassName, settings, this);
    m_pOperator->setGeometry(280, 510, 150, 22);
    m_pOperator->addItems(operatorLabels());
    // New conditions start with Contains (code 3, index 2).
    m_pOperator->setCurrentIndex(opToID(3));

    m_pValue = new QLineEdit(this);
    m_pValue->setGeometry(440, 510, 240, 22);
    m_pCaseSensitive = new AweasomeCheckBox(this);
    m_pCaseSensitive->setText(tr_("Case Sensitive"));
    m_pCaseSensitive->setGeometry(440, 535, 150, 22);

    m_pApply = button(tr_("Apply"), this, 690, 510, 100, 22);
    connect(m_pApply, &QPushButton::clicked, this, &CDataFilterDlg::OnUpdateElem);
    m_pAdd = button(tr_("Add"), this, 690, 540, 100, 22);
    connect(m_pAdd, &QPushButton::clicked, this, &CDataFilterDlg::OnAddElem);
    m_pDone = button(tr_("Done"), this, (kWidth - 80) / 2, kHeight - 30, 80, 22);
    connect(m_pDone, &QPushButton::clicked, this, &CDataFilterDlg::OnExit);

    // The host window is already the parent here, so initStyle can set it up; updateList then
    // shows None with an empty tree.
    initStyle();
    updateList();
}

void CDataFilterDlg::initStyle()
{
    // Without a style the widgets keep Qt's own look, but the popup options and the host window
    // setup below still apply.
    if (m_pSettings && m_pSettings->style) {
        CAppStyle *style = m_pSettings->style;
        style->setWidgetStyle(this, DlgEditor, WtContent);
        style->setWidgetStyle(m_pDone, DlgEditor, WtAcceptButton);
        for (QPushButton *b : { m_pDelElem, m_pNew, m_pDelete, m_pRename, m_pApply, m_pAdd })
            style->setWidgetStyle(b, DlgEditor, WtButton);
        style->setWidgetStyle(m_pFilterList, DlgEditor, WtPanelList);
        style->setWidgetStyle(m_pElemTree, DlgEditor, WtPanelList);
        style->setWidgetStyle(m_pValue, DlgEditor, WtLineEdit);
        for (AweasomeComboBox *box : { m_pJoin, m_pField, m_pOperator })
            style->setWidgetStyle(box, DlgEditor, WtComboBox);
        style->setWidgetStyle(m_pCaseSensitive, DlgEditor, WtCheckBox);
    }
    m_pJoin->setPopupFixOption(3);
    m_pField->setPopupFixOption(6);
    m_pOperator->setPopupFixOption(6);
    for (AweasomeComboBox *box : { m_pJoin, m_pField, m_pOperator })
        box->updateStyle();

    // The host window, not this widget, gets the title, the fixed size, a close-only title bar and
    // centring over its owner.
    QWidget *host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(tr_("Filter Editor"));
    host->setFixedSize(kWidth, kHeight);
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    DialogHostWindow::centreOverOwner(host, QSize(kWidth, kHeight));
}

void CDataFilterDlg::paintEvent(QPaintEvent *)
{
    // Nothing is painted without a style.
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DlgEditor, false);
}

void CDataFilterDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    // Done is recentred 30 pixels above the bottom after the shared resize handling.
    m_pDone->move((width() - m_pDone->width()) / 2, height() - 30);
}

// Row r stands for doc.filters[r - 2]. The None and Search rows, no row (-1) and a row past the
// list all give null. The pointer is good only until the filter list changes.
CDataFile::sFilter *CDataFilterDlg::currentFilter() const
{
    const int row = m_pFilterList->currentRow();
    if (!m_pDataFile || row < 2 || row - 2 >= m_pDataFile->doc.filters.size())
        return nullptr;
    return &m_pDataFile->doc.filters[row - 2];
}

// Index of the picked condition in the current filter, read from the item's UserRole. It is -1
// when there is no item, no named filter, or an index outside ops.
int CDataFilterDlg::currentCondition() const
{
    QTreeWidgetItem *item = m_pElemTree->currentItem();
    CDataFile::sFilter *filter = currentFilter();
    if (!item || !filter)
        return -1;
    const int index = item->data(0, Qt::UserRole).toInt();
    return index >= 0 && index < filter->ops.size() ? index : -1;
}

void CDataFilterDlg::updateList()
{
    // Blocked so that clearing and refilling the list don't run OnFilterItemChanged at each step;
    // updateTree is called by hand instead. Every call ends with None picked, so a caller wanting
    // another row must set it afterwards.
    const QSignalBlocker blocker(m_pFilterList);
    m_pFilterList->clear();
    m_pFilterList->addItem(tr_("None"));
    m_pFilterList->addItem(tr_("Search"));
    if (m_pDataFile) {
        for (const CDataFile::sFilter &filter : m_pDataFile->doc.filters)
            m_pFilterList->addItem(filter.name);
    }
    m_pFilterList->setCurrentRow(0);
    updateTree();
}

void CDataFilterDlg::updateTree()
{
    {
        const QSignalBlocker blocker(m_pElemTree);
        // Cleared under a blocker so that dropping the current item doesn't run OnItemChanged.
        m_pElemTree->clear();
    }
    const CDataFile::sFilter *filter = currentFilter();
    if (filter) {
        const QStringList joins = joinLabels();
        const QStringList ops = operatorLabels();
        const QVector<CDataFile::sdtype> &header = m_pDataFile->doc.docHeader;
        const QSignalBlocker blocker(m_pElemTree);
        for (int i = 0; i < filter->ops.size(); ++i) {
            const CDataFile::FILTERS_OP &op = filter->ops.at(i);
            QString text;
            // The first condition has no join word. A later one with join 3 and operator 3 reads,
            // for example: AND "Title" Contains "x".
            if (i > 0)
                text += joins.at(flopToID(op.join)) + QLatin1Char(' ');
            // A field the template no longer has is shown by its position.
            const QString title = op.fieldIndex >= 0 && op.fieldIndex < header.size()
                ? header.at(op.fieldIndex).title
                : QStringLiteral("#%1").arg(op.fieldIndex);
            text += QLatin1Char('"') + title + QStringLiteral("\" ");
            text += ops.at(opToID(op.op)) + QLatin1Char(' ');
            text += QLatin1Char('"') + op.value + QLatin1Char('"');
            auto *item = new QTreeWidgetItem(m_pElemTree, QStringList(text));
            // The item remembers its position in ops; every change to ops rebuilds the tree, so
            // these positions stay correct.
            item->setData(0, Qt::UserRole, i);
        }
        // No condition is picked after a rebuild, so Apply and the condition Delete stay off until
        // the user picks one.
        m_pElemTree->setCurrentItem(nullptr);
    }
    updateState();
}

void CDataFilterDlg::updateState()
{
    // Delete, Rename and Add need a named filter (row 2 on); Apply and the condition Delete also
    // need a picked condition.
    const bool named = currentFilter() != nullptr;
    const bool picked = named && m_pElemTree->currentItem();
    m_pDelete->setEnabled(named);
    m_pRename->setEnabled(named);
    m_pAdd->setEnabled(named);
    m_pApply->setEnabled(picked);
    m_pDelElem->setEnabled(picked);
}

void CDataFilterDlg::OnExit()
{
    if (QWidget *host = parentWidget())
        host->close();
}

void CDataFilterDlg::OnItemChanged(QTreeWidgetItem *, QTreeWidgetItem *)
{
    const int index = currentCondition();
    if (index >= 0) {
        const CDataFile::FILTERS_OP &op = currentFilter()->ops.at(index);
        // A condition whose field is not offered leaves the field box at its last choice.
        const int field = m_pField->findData(op.fieldIndex);
        if (field >= 0)
            m_pField->setCurrentIndex(field);
        m_pOperator->setCurrentIndex(opToID(op.op));
        m_pJoin->setCurrentIndex(flopToID(op.join));
        m_pValue->setText(op.value);
        m_pCaseSensitive->setChecked(op.caseSensitive);
    }
    updateState();
}

void CDataFilterDlg::OnFilterItemChanged()
{
    updateTree();
}

CDataFile::FILTERS_OP CDataFilterDlg::conditionFromEditors() const
{
    CDataFile::FILTERS_OP op;
    op.join = idToFlop(m_pJoin->currentIndex());
    op.op = idToOp(m_pOperator->currentIndex());
    // The field combo's data is the header index, not the entry's position.
    op.fieldIndex = m_pField->currentData().toInt();
    op.value = m_pValue->text();
    // The folded form is always kept; the filter check decides when it runs
    // whether the search ignores diacritics.
    setFilterElementValue(op, op.value);
    op.caseSensitive = m_pCaseSensitive->isChecked();
    return op;
}

void CDataFilterDlg::OnNew()
{
    if (!m_pDataFile)
        return;
    QString name;
    // Any result other than 0, or an empty name, cancels.
    if (CInfoDlgWin::showReqFilterNameDlg(m_pSettings, name, this) != 0 || name.isEmpty())
        return;
    CDataFile::sFilter filter;
    filter.name = name;
    m_pDataFile->doc.filters.append(filter);
    // The new filter has no conditions yet; updateList leaves None picked.
    updateList();
}

void CDataFilterDlg::OnRenameFolter()
{
    CDataFile::sFilter *filter = currentFilter();
    if (!filter)
        return;
    // The row is kept because updateList resets the pick to None; setting it again reloads this
    // filter's tree.
    const int row = m_pFilterList->currentRow();
    QString name = filter->name;
    if (CInfoDlgWin::showEnterNameDlg(m_pSettings, name, this) != 0 || name.isEmpty())
        return;
    filter->name = name;
    updateList();
    m_pFilterList->setCurrentRow(row);
}

void CDataFilterDlg::OnDelete()
{
    if (!currentFilter())
        return;
    const int row = m_pFilterList->currentRow();
    if (CInfoDlgWin::showAskMessageBox(
            tr_("Question"), tr_("Do you want to delete selected Filter?"), m_pSettings, this)
        != 0)
        return;
    // The row was read before the question; row - 2 turns it into the filter's index.
    m_pDataFile->doc.filters.remove(row - 2);
    updateList();
}

void CDataFilterDlg::OnAddElem()
{
    CDataFile::sFilter *filter = currentFilter();
    if (!filter)
        return;
    const int index = currentCondition();
    // With a condition picked, the new one goes right after it, otherwise at the end. For example,
    // picking index 1 of 3 puts the new condition at index 2.
    if (index >= 0)
        filter->ops.insert(index + 1, conditionFromEditors());
    else
        filter->ops.append(conditionFromEditors());
    updateTree();
}

void CDataFilterDlg::OnUpdateElem()
{
    const int index = currentCondition();
    if (index < 0)
        return;
    const CDataFile::FILTERS_OP made = conditionFromEditors();
    // Every field is copied from the editors, including the search form, so the stored value and
    // its search form stay in step.
    CDataFile::FILTERS_OP &op = currentFilter()->ops[index];
    op.fieldIndex = made.fieldIndex;
    op.op = made.op;
    op.join = made.join;
    op.caseSensitive = made.caseSensitive;
    op.value = made.value;
    op.searchValue = made.searchValue;
    updateTree();
}

void CDataFilterDlg::OnDelElem()
{
    const int index = currentCondition();
    if (index < 0)
        return;
    if (CInfoDlgWin::showAskMessageBox(
            tr_("Question"), tr_("Do you want to delete selected Equation?"), m_pSettings, this)
        != 0)
        return;
    currentFilter()->ops.remove(index);
    // The rebuild renumbers the remaining items to their new positions in ops.
    updateTree();
}

CDataFilterDlgWin::CDataFilterDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    // The host is the parent, so the content's initStyle finds this window as its parentWidget.
    m_content = new CDataFilterDlg(dataFile, settings, this);
}
