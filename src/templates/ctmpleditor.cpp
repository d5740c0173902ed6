/*
 * A record-template editor widget that works on copies of the data file's field definitions and
 * pages, made in the constructor, and writes them back only through TemplateApply on OK. The
 * constructor builds a fixed layout: the canvas on the left and a scrolled panel on the right
 * holding the page combo, the field list and their buttons. init() must run before the lists show
 * anything. Each field or page command calls applyItems() to write canvas geometry into
 * workFields, then changes workFields or workPages, then calls refreshAfterCommand() to reload the
 * canvas page, the list and the button states. setPageData() puts on the canvas only the fields
 * whose 1-based page is currentPage + 1; setting currentPage to -1 forces a reload.
 */
#include "ctmpleditor.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ctefielddlg.h"
#include "ctefielddlgwin.h"
#include "ctepagedlg.h"
#include "ctepagedlgwin.h"
#include "ctepageitem.h"
#include "formgrid.h"
#include "iconengine.h"
#include "statictranslate.h"
#include "templateapply.h"
#include "templatecanvas.h"
#include "templateprompts.h"
#include "userprompts.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>

namespace {

// The widget and its host window are both fixed at this size, and the host is centred using it.
constexpr int editorWidth = 850;
constexpr int editorHeight = 595;
// OnAddPage refuses past this count, and the add-page button is disabled at it.
constexpr int maxPages = 10;
// Compared with the list's row count, which includes the blank first row; adding stays enabled up
// to and including this count.
constexpr int maxFieldEntries = 1000;
// Page titles are whitespace-simplified, then cut to this many characters.
constexpr int maxPageTitle = 32;

} // namespace

CTmplEditor::CTmplEditor(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    // With no data file both work copies stay empty, so there is no page and OnAddField returns at
    // once until a page is added.
    if (m_pDataFile) {
        workFields = m_pDataFile->doc.docHeader;
        workPages = m_pDataFile->doc.forms;
    }
    // The field types offered by the field dialog; edit and copy extend their own copy of this
    // list for special types.
    itemTypes = { 0, 1, 2, 3, 4, 7, 8, 9, 10, 15, 16, 14, 6 };
    buildControls();
    resize(editorWidth, editorHeight);
    if (QWidget *host = parentWidget()) {
        host->setWindowTitle(tr_("Template Editor"));
        host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                             | Qt::WindowCloseButtonHint);
        host->resize(editorWidth, editorHeight);
        host->setFixedSize(editorWidth, editorHeight);
        QRect area;
        // Centres on the caller's parent window when there is one, else on the primary screen,
        // clamped so the host never sits at a negative coordinate. For a 1920 x 1080 area at 0,0
        // the host moves to 535,242; with no area at all, both coordinates clamp to 0.
        if (QWidget *caller = host->parentWidget(); caller && caller->parentWidget())
            area = caller->parentWidget()->geometry();
        else if (QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->geometry();
        host->move(qMax(0, area.x() + (area.width() - editorWidth) / 2),
                   qMax(0, area.y() + (area.height() - editorHeight) / 2));
    }
}

CTmplEditor::~CTmplEditor() = default;

void CTmplEditor::buildControls()
{
    // Without a style the styled lambda does nothing, and widgets keep their default look.
    CAppStyle *style = m_pSettings ? m_pSettings->style : nullptr;
    const auto styled = [style](QWidget *w, int kind) {
        if (style)
            style->setWidgetStyle(w, DlgEditor, WidgetType(kind));
    };
    const QString className = QStringLiteral("CTmplEditor");
    m_pCanvas = new TemplateCanvas(m_pSettings, m_pDataFile, this);
    // The canvas keeps a pointer to this member; later assignments to workFields change its
    // contents, never its address, so the pointer stays valid.
    m_pCanvas->setWorkFields(&workFields);
    m_pCanvas->move(10, 0);
    m_pPanelArea = new QScrollArea(this);
    // The panel is the scrolled content; every control position below is relative to it.
    m_pPanel = new QWidget;
    m_pPanel->resize(160, 560);
    m_pPanelArea->setWidget(m_pPanel);
    m_pPanelArea->resize(160, 560);

    m_pOkButton = new QPushButton(tr_("Ok"), this);
    m_pCancelButton = new QPushButton(tr_("Cancel"), this);
    for (QPushButton *b : { m_pOkButton, m_pCancelButton }) {
        b->resize(80, 20);
        b->setProperty("theUpperCase2", true);
    }
    styled(m_pOkButton, WtAcceptButton);
    styled(m_pCancelButton, WtRejectButton);
    // Builds the small icon-font add and delete buttons; the style rule appended after styling is
    // keyed on the property set here and moves the glyph up one pixel.
    const auto glyphButton = [&](const QString &glyph, const char *tip) {
        auto *b = new QPushButton(glyph, m_pPanel);
        b->resize(30, 22);
        b->setFont(IconEngine::getFont(false));
        b->setProperty("butDelPage_", true);
        b->setToolTip(tr_(tip));
        styled(b, WtButton);
        b->setStyleSheet(b->styleSheet()
                         + QStringLiteral("QPushButton[butDelPage_=true] { padding-top: -1px;  }"));
        return b;
    };
    // Both Add buttons show one glyph and both Delete buttons show another.
    m_pPageAdd = glyphButton(IconEngine::text(IconEngine::IconAweasome(0xF067)), "Add");
    m_pPageDel = glyphButton(IconEngine::text(IconEngine::IconAweasome(0xF068)), "Delete");
    m_pFieldAdd = glyphButton(IconEngine::text(IconEngine::IconAweasome(0xF067)), "Add");
    m_pFieldDel = glyphButton(IconEngine::text(IconEngine::IconAweasome(0xF068)), "Delete");
    m_pPageEdit = new QPushButton(tr_("Edit"), m_pPanel);
    m_pFieldEdit = new QPushButton(tr_("Edit"), m_pPanel);
    for (QPushButton *b : { m_pPageEdit, m_pFieldEdit }) {
        b->resize(60, 22);
        styled(b, WtButton);
    }
    // The combo is read-only; its currentIndexChanged drives OnPageChanged.
    m_pPageBox = new AweasomeComboBox(false, className, m_pSettings, m_pPanel);
    m_pPageBox->resize(150, 25);
    m_pPageBox->setEditable(false);
    styled(m_pPageBox, WtComboBox);
    m_pPageBox->setEnablePopupFix(true);
    m_pPageBox->setPopupFixOption(3);
    m_pPageBox->updateStyle();
    m_pFieldList = new AweasomeListWidget(m_pSettings, className, m_pPanel);
    m_pFieldList->resize(150, 410);
    m_pFieldList->setMovement(QListView::Static);
    m_pFieldList->setFlow(QListView::TopToBottom);
    m_pFieldList->setViewMode(QListView::ListMode);
    m_pFieldList->setSelectionMode(QAbstractItemView::SingleSelection);
    styled(m_pFieldList, WtPanelList);
    m_pCanvas->setFieldList(m_pFieldList);
    m_pPagesLabel = new QLabel(tr_("Pages:"), m_pPanel);
    m_pFieldsLabel = new QLabel(tr_("Fields:"), m_pPanel);
    for (QLabel *l : { m_pPagesLabel, m_pFieldsLabel }) {
        l->resize(150, 20);
        styled(l, WtLabel);
    }
    styled(this, WtContent);
    setMouseTracking(true);
    setAcceptDrops(true);
    // Fixed panel layout: the button rows at y 60 and 535 sit under the combo (25 + 25) and under
    // the list (115 + 410).
    m_pPagesLabel->move(5, 5);
    m_pPageBox->move(5, 25);
    m_pPageEdit->move(5, 60);
    m_pPageAdd->move(70, 60);
    m_pPageDel->move(120, 60);
    m_pFieldsLabel->move(5, 95);
    m_pFieldList->move(5, 115);
    m_pFieldEdit->move(5, 535);
    m_pFieldAdd->move(70, 535);
    m_pFieldDel->move(120, 535);

    // The canvas pops this menu up on request; its actions work on the current list row or on the
    // canvas selection.
    m_pMenu = new QMenu(this);
    m_pMenu->addAction(tr_("Delete"), this, &CTmplEditor::OnDelField);
    m_pMenu->addAction(tr_("Edit"), this, &CTmplEditor::OnEditField);
    m_pMenu->addAction(tr_("Copy"), this, &CTmplEditor::OnCopyField);
    m_pMenu->addSeparator();
    m_pMoveMenu = m_pMenu->addMenu(tr_("Move to page"));
    // Exclusive group: OnMoveSelectedTopage reads the checked action to learn the target page.
    m_pMoveGroup = new QActionGroup(this);
    m_pMoveGroup->setExclusive(true);

    connect(m_pOkButton, &QPushButton::clicked, this, &CTmplEditor::OnOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CTmplEditor::OnCancel);
    connect(m_pPageAdd, &QPushButton::clicked, this, &CTmplEditor::OnAddPage);
    connect(m_pPageDel, &QPushButton::clicked, this, &CTmplEditor::OnDelPage);
    connect(m_pPageEdit, &QPushButton::clicked, this, &CTmplEditor::OnEditPage);
    connect(m_pFieldAdd, &QPushButton::clicked, this, &CTmplEditor::OnAddField);
    connect(m_pFieldDel, &QPushButton::clicked, this, &CTmplEditor::OnDelField);
    connect(m_pFieldEdit, &QPushButton::clicked, this, &CTmplEditor::OnEditField);
    // QOverload picks the int signal of QComboBox's overloaded currentIndexChanged.
    connect(m_pPageBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTmplEditor::OnPageChanged);
    connect(m_pFieldList, &QListWidget::itemSelectionChanged, this, &CTmplEditor::OnFieldChanged);
    connect(m_pFieldList, &QListWidget::itemDoubleClicked, this,
            &CTmplEditor::OnFieldDoubleClicked);
    connect(m_pCanvas, &TemplateCanvas::statesChanged, this, &CTmplEditor::updateStates);
    connect(m_pCanvas, &TemplateCanvas::contextMenuRequested, this,
            [this](const QPoint &at) { m_pMenu->popup(at); });
    // A canvas edit request goes through the double-click handler, which edits only when the
    // canvas has a selection.
    connect(m_pCanvas, &TemplateCanvas::editFieldRequested, this,
            [this] { OnFieldDoubleClicked(nullptr); });
}

void CTmplEditor::setPrompts(TemplatePrompts *prompts)
{
    // Null makes prompts() fall back to the editor's own boxes.
    m_pPrompts = prompts;
}

TemplatePrompts *CTmplEditor::prompts()
{
    if (m_pPrompts)
        return m_pPrompts;
    // The own boxes are made once, on first use, and live as long as the editor.
    if (!m_ownPrompts)
        m_ownPrompts = std::make_unique<BoxTemplatePrompts>(m_pSettings, this, m_pDataFile);
    return m_ownPrompts.get();
}

void CTmplEditor::run(QDialog *dialog)
{
    // The hook replaces the modal exec; without it each dialog runs modally.
    if (runDialog)
        runDialog(dialog);
    else
        dialog->exec();
}

void CTmplEditor::init()
{
    // The pages come first so the canvas holds a page, then the field list, then the button states
    // that read both.
    updatePagesList();
    updateFields();
    updateStates();
}

void CTmplEditor::updatePagesList()
{
    {
        // Signals stay blocked while the combo is refilled, so clearing and adding do not run
        // OnPageChanged at each step.
        const QSignalBlocker block(m_pPageBox);
        m_pPageBox->clear();
        for (const Page &page : workPages)
            m_pPageBox->addItem(page.first);
    }
    // After the blocked adds the combo may already be at index 0 and emit nothing, so
    // OnPageChanged is called directly below.
    m_pPageBox->setCurrentIndex(workPages.isEmpty() ? -1 : 0);
    OnPageChanged(m_pPageBox->currentIndex());
    updateStates();
    OnLoadPagesMenuList();
}

void CTmplEditor::updateFields()
{
    const QSignalBlocker block(m_pFieldList);
    m_pFieldList->clear();
    // Row 0 is a blank entry with index -1 meaning "no field"; updateStates treats rows below 1 as
    // nothing to edit or delete.
    auto *empty = new QListWidgetItem(QString(), m_pFieldList);
    empty->setData(Qt::UserRole, -1);
    for (int i = 0; i < workFields.size(); ++i) {
        // Icon-type fields are never listed, so a row number can differ from the workFields index;
        // that index is stored in UserRole.
        if (workFields.at(i).type == CDataFile::TypeIcon)
            continue;
        auto *row = new QListWidgetItem(workFields.at(i).title, m_pFieldList);
        row->setData(Qt::UserRole, i);
    }
}

void CTmplEditor::OnLoadPagesMenuList()
{
    // The old per-page actions are taken out of the group and deleted before the menu is cleared
    // and rebuilt, one checkable action per page carrying its 0-based index.
    const QList<QAction *> old = m_pMoveGroup->actions();
    for (QAction *action : old) {
        m_pMoveGroup->removeAction(action);
        delete action;
    }
    m_pMoveMenu->clear();
    for (int i = 0; i < workPages.size(); ++i) {
        QAction *action = m_pMoveMenu->addAction(workPages.at(i).first);
        action->setCheckable(true);
        action->setData(i);
        m_pMoveGroup->addAction(action);
        connect(action, &QAction::triggered, this, &CTmplEditor::OnMoveSelectedTopage);
    }
}

void CTmplEditor::OnPageChanged(int index)
{
    // Any canvas selection is dropped before the page switches.
    m_pCanvas->selItem(-1, true);
    if (index < 0)
        currentPage = -1;
    // The combo's current index is used rather than the argument; with no page, currentPage is -1
    // and the canvas is not reloaded.
    const int current = m_pPageBox->currentIndex();
    if (current >= 0 && current < workPages.size())
        setPageData(current);
    updateStates();
    update();
}

void CTmplEditor::setPageData(int page)
{
    // -1 means the page shown in the combo.
    if (page < 0)
        page = m_pPageBox->currentIndex();
    // Asking again for the page already shown reloads nothing; callers force a reload by setting
    // currentPage to -1 first.
    if (page == currentPage)
        return;
    // Geometry edited on the outgoing page is written to workFields before the canvas is cleared;
    // reversing these steps would lose those edits.
    applyItems();
    currentPage = page;
    m_pCanvas->clearItems();
    for (const CDataFile::sdtype &field : workFields) {
        // field.page is 1-based, so page index 0 shows fields with page 1; a field with page 0
        // never appears on the canvas.
        if (field.page == page + 1 && field.type != CDataFile::TypeIcon)
            m_pCanvas->addFieldItems(field);
    }
}

void CTmplEditor::applyItems()
{
    m_pCanvas->applyItems(workFields);
}

void CTmplEditor::rebuildPage()
{
    applyItems();
    currentPage = -1;
    setPageData(-1);
}

int CTmplEditor::currentFieldIndex() const
{
    QListWidgetItem *row = m_pFieldList->currentItem();
    // Returns the workFields index stored on the row, not the row number; the blank row and no row
    // both give -1.
    return row ? row->data(Qt::UserRole).toInt() : -1;
}

void CTmplEditor::OnFieldChanged()
{
    const int index = currentFieldIndex();
    if (index >= 0 && index < workFields.size()) {
        const CDataFile::sdtype &field = workFields.at(index);
        // When the field is on another page, that page is loaded first; the combo then follows
        // under a blocker, so OnPageChanged does not run and clear the selection.
        if (field.page != currentPage + 1 && field.page >= 1) {
            setPageData(field.page - 1);
            const QSignalBlocker block(m_pPageBox);
            m_pPageBox->setCurrentIndex(field.page - 1);
        }
        const auto &items = m_pCanvas->items();
        bool anySelected = false;
        int valueItem = -1;
        // A field can have several canvas items, such as its title and its value; this notes
        // whether any of them is selected and takes the last one that is not a title.
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i)->fieldId != field.id)
                continue;
            anySelected = anySelected || items.at(i)->isSelected();
            if (!items.at(i)->isTitle)
                valueItem = i;
        }
        // An existing selection of this field is kept; otherwise its value item is selected, or
        // the selection is cleared when it has none.
        if (valueItem < 0)
            m_pCanvas->selItem(-1, false);
        else if (!anySelected)
            m_pCanvas->selItem(valueItem, true);
    } else {
        m_pCanvas->selItem(-1, false);
    }
    updateStates();
    update();
}

void CTmplEditor::OnFieldDoubleClicked(QListWidgetItem *)
{
    // The row argument is ignored, which lets the canvas pass null; editing needs a canvas
    // selection.
    if (!m_pCanvas->getSelected().isEmpty())
        OnEditField();
}

qint32 CTmplEditor::freePlace(const QVector<QRect> &items)
{
    // A block touching a field, or the page's top or left edge, looked like
    // part of that field's row and hid the selection's handles: a new field
    // keeps one cell clear of every field and of both edges.
    for (int r = 1; r <= 61; ++r) {
        for (int c = 1; c <= 64; ++c) {
            bool free = true;
            for (const QRect &g : items) {
                const int x = g.x() / 8;
                const int y = g.y() / 8;
                const int w = g.width() / 8;
                const int h = g.height() / 8;
                if (w < 1 || h < 1)
                    continue;
                // The block covers columns c..c+15 and rows r..r+4; an item with its one-cell
                // margin covers x-1..x+w and y-1..y+h. For a single item at 8,8 sized 128 x 40
                // (cells 1,1, 16 x 5), row 1 stays blocked until c = 18, so the result is (1 << 8)
                // | 18 = 274; with no items it is 257. Items narrower or shorter than 8 px are
                // skipped.
                if (x - 1 < c + 16 && c < x + w + 1 && y - 1 < r + 5 && r < y + h + 1) {
                    free = false;
                    break;
                }
            }
            if (free)
                return (r << 8) | c;
        }
    }
    return 0;
}

QStringList CTmplEditor::workIds() const
{
    QStringList ids;
    for (const CDataFile::sdtype &field : workFields)
        ids << field.id;
    return ids;
}

QStringList CTmplEditor::selectedIds() const
{
    QStringList ids;
    // getSelected gives canvas item indexes; a field whose title and value are both selected gives
    // its id only once.
    for (int i : m_pCanvas->getSelected()) {
        const QString &id = m_pCanvas->items().at(i)->fieldId;
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

bool CTmplEditor::runFieldDialog(CDataFile::sdtype &def, const QList<int> &types, bool newId)
{
    // The dialog is set up before init(); a new id gets the ids already in use and an editable id
    // box.
    CTEFieldDlgWin window(m_pDataFile, m_pSettings, this);
    CTEFieldDlg *dlg = window.m_pContent;
    if (m_pPrompts)
        dlg->setPrompts(m_pPrompts);
    dlg->typeList = types;
    dlg->fieldData = def;
    dlg->tmplFields = &workFields;
    if (newId)
        dlg->existingIDs = workIds();
    dlg->init();
    if (newId) {
        dlg->m_pIdEdit->setEnabled(true);
        dlg->setFieldsData();
    }
    run(&window);
    // A result of 0 means OK; any other result leaves def untouched.
    if (dlg->result != 0)
        return false;
    def = dlg->fieldData;
    return true;
}

void CTmplEditor::refreshAfterCommand(bool selectLast)
{
    // The selection is cleared and the current page is rebuilt even when it is the same page, so
    // canvas items match the changed workFields.
    m_pCanvas->selItem(-1, true);
    rebuildPage();
    updateStates();
    update();
    updateFields();
    m_pCanvas->updateFieldsSel();
    const int n = m_pCanvas->items().size();
    // Selects the last two canvas items, which are the last field's title and value. This also
    // runs after a cancelled add or copy, and then picks the last existing field's pair.
    if (selectLast && n > 1) {
        m_pCanvas->selItem(n - 1, true);
        m_pCanvas->items().at(n - 2)->setSelected(true);
    }
}

void CTmplEditor::OnAddField()
{
    // A field is always added to the current page; without one, nothing happens.
    if (currentPage < 0 || currentPage >= workPages.size())
        return;
    applyItems();
    QVector<QRect> places;
    // The places are taken from the current page's items, after applyItems has saved their
    // geometry.
    for (CTEPageItem *item : m_pCanvas->items())
        places << item->geometry();
    CDataFile::sdtype def;
    def.type = CDataFile::TypeString;
    def.id = QStringLiteral("custom");
    def.lp = 0;
    def.addedFlag = 1;
    def.page = currentPage + 1;
    def.itemPos[0] = freePlace(places);
    // Adding 512 adds 2 to the row byte: a title at 274 (row 1, column 18) puts the value at 786
    // (row 3, column 18).
    def.itemPos[1] = def.itemPos[0] + 512;
    def.itemSize[0] = 528;
    def.itemSize[1] = 784;
    def.colWidth = 80;
    def.listed = 1;
    def.layoutOrder = 100;
    def.layoutRegion = 1000000;
    def.layoutStyle = 0;
    if (runFieldDialog(def, itemTypes, true)) {
        // title2 is cleared on every accepted new or copied field.
        def.title2.clear();
        workFields.append(def);
    }
    refreshAfterCommand(true);
}

void CTmplEditor::OnEditField()
{
    const int index = currentFieldIndex();
    if (index < 0 || index >= workFields.size())
        return;
    applyItems();
    CDataFile::sdtype def = workFields.at(index);
    QList<int> types = itemTypes;
    // The Authors type is offered only to a field that already has it, so an edit can keep it but
    // a new field cannot choose it.
    if (def.type == CDataFile::TypeAuthors)
        types << CDataFile::TypeAuthors;
    if (runFieldDialog(def, types, false))
        workFields[index] = def;
    refreshAfterCommand(false);
}

void CTmplEditor::OnCopyField()
{
    const int index = currentFieldIndex();
    if (index < 0 || index >= workFields.size())
        return;
    applyItems();
    CDataFile::sdtype copy = workFields.at(index);
    // The copy goes to a free place on the copied field's own page, and is
    // shown and selected there.
    if (copy.page >= 1 && copy.page <= workPages.size()) {
        const QSignalBlocker block(m_pPageBox);
        m_pPageBox->setCurrentIndex(copy.page - 1);
        setPageData(copy.page - 1);
    }
    QVector<QRect> places;
    for (CTEPageItem *item : m_pCanvas->items())
        places << item->geometry();
    copy.itemPos[0] = freePlace(places);
    copy.itemPos[1] = copy.itemPos[0] + 512;
    QList<int> types = itemTypes;
    // Copying an image-list or authors field lets the copy keep either of those two types.
    if (copy.type == CDataFile::TypeImageList || copy.type == CDataFile::TypeAuthors)
        types << CDataFile::TypeImageList << CDataFile::TypeAuthors;
    if (runFieldDialog(copy, types, true)) {
        copy.title2.clear();
        workFields.append(copy);
    }
    refreshAfterCommand(true);
}

void CTmplEditor::OnDelField()
{
    // The ids are taken from the canvas selection before the question is asked; ids in
    // fixedFieldIds are never removed.
    const QStringList ids = selectedIds();
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n")
        + tr_("Do You want to delete selected items?");
    if (prompts()->ask(tr_("Question"), text) != 0)
        return;
    applyItems();
    for (const QString &id : ids) {
        // The index is looked up again for each id because every removal shifts the later entries.
        const int at = CDataFile::indexByFieldID(&workFields, id);
        if (at >= 0 && !fixedFieldIds.contains(id))
            workFields.remove(at);
    }
    refreshAfterCommand(false);
}

void CTmplEditor::OnMoveSelectedTopage()
{
    QAction *checked = m_pMoveGroup->checkedAction();
    if (!checked)
        return;
    // The triggered action has just been checked by the group; it is unchecked so no page stays
    // marked for the next choice.
    const int target = checked->data().toInt();
    checked->setChecked(false);
    const QStringList ids = selectedIds();
    applyItems();
    // These three ids never move, separately from fixedFieldIds.
    static const QStringList fixed { QStringLiteral("images"), QStringLiteral("title"),
                                     QStringLiteral("authors") };
    for (CDataFile::sdtype &field : workFields) {
        if (ids.contains(field.id) && !fixed.contains(field.id))
            field.page = target + 1;
    }
    // currentPage -1 forces a reload; when the combo already shows the target it emits nothing, so
    // OnPageChanged is called directly.
    currentPage = -1;
    if (m_pPageBox->currentIndex() == target)
        OnPageChanged(target);
    else
        m_pPageBox->setCurrentIndex(target);
    // The moved fields' items are selected again on the reloaded page.
    for (CTEPageItem *item : m_pCanvas->items()) {
        if (ids.contains(item->fieldId))
            item->setSelected(true);
    }
}

bool CTmplEditor::runPageDialog(QString &title, QIcon &icon, bool withCurrent)
{
    CTEPageDlgWin window(m_pDataFile, m_pSettings, this);
    CTEPageDlg *dlg = window.m_pContent;
    dlg->m_pTitleEdit->setText(title);
    if (withCurrent)
        dlg->m_pIconList->addItem(new QListWidgetItem(icon, tr_("Current")));
    for (int i = 0; i < pagePresets.size(); ++i)
        dlg->m_pIconList->addItem(new QListWidgetItem(
            pagePresets.at(i).second, tr_("Icon") + QLatin1Char(' ') + QString::number(i + 1)));
    // When editing, the first row (the page's current icon) is selected; when adding, the last
    // preset is selected.
    dlg->m_pIconList->setCurrentRow(withCurrent ? 0 : dlg->m_pIconList->count() - 1);
    run(&window);
    if (dlg->result != 0)
        return false;
    title = dlg->m_pTitleEdit->text().simplified().left(maxPageTitle);
    QListWidgetItem *row = dlg->m_pIconList->currentItem();
    // When adding with no row selected, the first preset is used; an empty list leaves a null
    // icon.
    if (!row && dlg->m_pIconList->count() > 0 && !withCurrent)
        row = dlg->m_pIconList->item(0);
    if (row)
        icon = row->icon();
    else if (!withCurrent)
        icon = QIcon();
    return true;
}

void CTmplEditor::OnAddPage()
{
    if (workPages.size() >= maxPages)
        return;
    QString title = tr_("Add On");
    QIcon icon;
    if (!runPageDialog(title, icon, false))
        return;
    applyItems();
    workPages.append(Page(title, icon));
    updatePagesList();
    // updatePagesList has selected page 0; this switch to the new page fires OnPageChanged through
    // the combo.
    m_pPageBox->setCurrentIndex(workPages.size() - 1);
    refreshAfterCommand(false);
}

void CTmplEditor::OnEditPage()
{
    const int page = m_pPageBox->currentIndex();
    if (page < 0 || page >= workPages.size())
        return;
    QString title = workPages.at(page).first;
    QIcon icon = workPages.at(page).second;
    if (!runPageDialog(title, icon, true))
        return;
    workPages[page] = Page(title, icon);
    applyItems();
    updatePagesList();
    m_pPageBox->setCurrentIndex(page);
    OnPageChanged(page);
    updateFields();
    m_pCanvas->updateFieldsSel();
}

void CTmplEditor::OnDelPage()
{
    const int page = m_pPageBox->currentIndex();
    // The first page can never be deleted, matching the disabled delete button.
    if (page <= 0 || page >= workPages.size())
        return;
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n")
        + tr_("Do You want to delete selected item?") + QStringLiteral("\r\n")
        + workPages.at(page).first;
    if (prompts()->ask(tr_("Question"), text) != 0)
        return;
    applyItems();
    QVector<CDataFile::sdtype> kept;
    // Fields on the deleted page are dropped and later pages shift down: deleting index 1 removes
    // page-2 fields and turns page 3 into page 2.
    for (CDataFile::sdtype field : workFields) {
        if (field.page == page + 1)
            continue;
        if (field.page > page + 1)
            --field.page;
        kept.append(field);
    }
    workFields = kept;
    workPages.remove(page);
    // The canvas is emptied and currentPage reset, so the reload in updatePagesList has none of
    // the removed page's items for applyItems to write back.
    m_pCanvas->clearItems();
    currentPage = -1;
    updatePagesList();
    refreshAfterCommand(false);
}

void CTmplEditor::updateStates()
{
    const int row = m_pFieldList->currentRow();
    const int index = currentFieldIndex();
    // Ids in fixedFieldIds can be edited but not deleted; row 0 (the blank entry) allows neither.
    const bool fixed = index >= 0 && index < workFields.size()
        && fixedFieldIds.contains(workFields.at(index).id);
    m_pFieldDel->setEnabled(row >= 1 && !fixed);
    m_pFieldEdit->setEnabled(row >= 1);
    m_pFieldAdd->setEnabled(m_pFieldList->count() <= maxFieldEntries);
    // The first page is never deletable, so at least one page always remains.
    m_pPageDel->setEnabled(workPages.size() > 1 && m_pPageBox->currentIndex() > 0);
    m_pPageAdd->setEnabled(workPages.size() < maxPages);
}

void CTmplEditor::OnOk()
{
    // The fields of every record change: refused while formulas run (the
    // user is told); the editor stays open.
    if (m_pDataFile && !m_pDataFile->recordsMayChange())
        return;
    applyItems();
    // The question is asked only when the document holds data.
    if (m_pDataFile && !m_pDataFile->isDocEmpty()) {
        const QString text = tr_("Are You sure?") + QStringLiteral("\r\n")
            + tr_("Do You want to APPLY template changes?");
        if (prompts()->ask(tr_("Question"), text) != 0)
            return;
    }
    if (m_pDataFile) {
        UserPrompts *boxes = m_pSettings ? m_pSettings->prompts() : nullptr;
        ProgressSink *progress = boxes ? boxes->progress() : nullptr;
        // The progress sink may be null when no settings or boxes exist.
        TemplateApply::apply(*m_pDataFile, workFields, workPages, progress);
    }
    // result is 0 only here; it starts at -1, so closing the host any other way reads as a cancel.
    result = 0;
    if (QWidget *host = parentWidget())
        host->close();
}

void CTmplEditor::OnCancel()
{
    result = -1;
    if (QWidget *host = parentWidget())
        host->close();
}

void CTmplEditor::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    // The style draws the dialog frame over the base painting.
    m_pSettings->style->drawMainDlg(painter, this, DlgEditor, false);
}

void CTmplEditor::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    const int w = width();
    const int h = height();
    // OK sits right of the centre and Cancel left of it. At 850 x 595: OK at 435,565, Cancel at
    // 335,565, canvas 670 x 560 at 10,0, and the panel 160 x 595 at 690,0.
    m_pOkButton->move(w / 2 + 10, h - 30);
    m_pCancelButton->move(w / 2 - 90, h - 30);
    m_pCanvas->setGeometry(10, 0, w - m_pFieldList->width() - 30,
                           h - m_pCancelButton->height() - 15);
    m_pPanelArea->setGeometry(w - m_pPanelArea->width(), 0, m_pPanelArea->width(),
                              m_pCanvas->height() + 35);
    QWidget::resizeEvent(event);
}
