/*
 * Edits the value lists of the data file's tag fields inside a host window. The combo box offers
 * each tags field, keeping its header index as item data. setCategories fills the list with each
 * value, its record count and a checkbox. Each button hands the chosen field and name to
 * ValueLists, then rebuilds the list and refreshes the buttons, so the list always mirrors the
 * data file after an action. Name prompts go through a TemplatePrompts that can be injected, or
 * otherwise is created on first use.
 */
#include "ccatmanagerdlg.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "statictranslate.h"
#include "templateprompts.h"
#include "valuelists.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// The fixed content size. initStyle sizes both this widget and its host to it, and the Ok button
// is centred 30 pixels above the bottom, at x 85 and y 480.
constexpr int contentWidth = 250;
constexpr int contentHeight = 510;

} // namespace

CCatManagerDlg::CCatManagerDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pSettings(settings)
    , m_pDataFile(dataFile)
{
    // The class name goes to the combo box and the list, and also becomes the list's object name.
    const QString className = QStringLiteral("CCatManagerDlg");
    m_pOkButton = new QPushButton(tr_("Ok"), this);
    m_pCancelButton = new QPushButton(tr_("Cancel"), this);
    // Cancel is created and wired but hidden; Ok and the host's close button end the dialog.
    m_pCancelButton->resize(80, 20);
    m_pCancelButton->hide();
    m_pFieldBox = new AweasomeComboBox(false, className, settings, this);
    m_pNameEdit = new QLineEdit(this);
    m_pAddButton = new QPushButton(tr_("Add"), this);
    m_pDelButton = new QPushButton(tr_("Del"), this);
    m_pRenameButton = new QPushButton(tr_("Rename Selected"), this);
    m_pUpButton = new QPushButton(tr_("Up"), this);
    m_pDownButton = new QPushButton(tr_("Down"), this);
    m_pAZButton = new QPushButton(tr_("A-Z"), this);
    m_pZAButton = new QPushButton(tr_("Z-A"), this);
    m_pList = new AweasomeListWidget(settings, className, this);
    m_pList->setObjectName(className);
    m_pList->setMovement(QListView::Static);
    m_pList->setFlow(QListView::TopToBottom);
    m_pList->setViewMode(QListView::ListMode);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);

    // Every child widget gets a fixed place inside the 250 by 510 content area.
    const struct
    {
        QWidget *widget;
        QRect place;
    } places[] = {
        { m_pFieldBox, QRect(10, 10, 230, 22) },
        { m_pList, QRect(10, 40, 230, 315) },
        { m_pNameEdit, QRect(10, 360, 230, 22) },
        { m_pAddButton, QRect(10, 390, 110, 20) },
        { m_pDelButton, QRect(130, 390, 110, 20) },
        { m_pUpButton, QRect(10, 420, 50, 20) },
        { m_pDownButton, QRect(65, 420, 50, 20) },
        { m_pRenameButton, QRect(120, 420, 120, 20) },
        { m_pAZButton, QRect(10, 450, 50, 20) },
        { m_pZAButton, QRect(65, 450, 50, 20) },
        { m_pOkButton, QRect(contentWidth / 2 - 40, contentHeight - 30, 80, 20) },
    };
    for (const auto &entry : places)
        entry.widget->setGeometry(entry.place);

    // Only a mouse click on the list refreshes the name field and the row buttons.
    connect(m_pList, &QListWidget::clicked, this, &CCatManagerDlg::slotUpdateButtons);
    connect(m_pOkButton, &QPushButton::clicked, this, &CCatManagerDlg::OnOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CCatManagerDlg::OnCancel);
    connect(m_pAddButton, &QPushButton::clicked, this, &CCatManagerDlg::OnAddCat);
    connect(m_pDelButton, &QPushButton::clicked, this, &CCatManagerDlg::OnDelCat);
    connect(m_pRenameButton, &QPushButton::clicked, this, &CCatManagerDlg::OnReplaceSelCat);
    // Up and Down share OnUpSelCat, and A-Z and Z-A share OnAZSelCat, through its flag.
    connect(m_pUpButton, &QPushButton::clicked, this, [this] { OnUpSelCat(false); });
    connect(m_pDownButton, &QPushButton::clicked, this, &CCatManagerDlg::OnDownSelCat);
    connect(m_pAZButton, &QPushButton::clicked, this, [this] { OnAZSelCat(false); });
    connect(m_pZAButton, &QPushButton::clicked, this, &CCatManagerDlg::OnZASelCat);

    if (m_pDataFile) {
        const auto &header = m_pDataFile->doc.docHeader;
        for (int i = 0; i < header.size(); ++i) {
            // Only tags fields are offered, and each item keeps its header index, so a combo
            // position is not a field index.
            if (header.at(i).type == CDataFile::TypeTags)
                m_pFieldBox->addItem(header.at(i).title, i);
        }
    }
    // The signal is connected after filling, so adding the first item does not reload the list
    // yet. Because setCurrentIndex(0) then changes nothing and emits nothing, the first field is
    // loaded explicitly.
    connect(m_pFieldBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCatManagerDlg::OnCurrentIndexChanged);
    if (m_pFieldBox->count() > 0) {
        m_pFieldBox->setCurrentIndex(0);
        setCategories(m_pFieldBox->itemData(0).toInt());
    }
    // Styling runs after all widgets exist. With no current row, the row buttons start disabled.
    initStyle();
    slotUpdateButtons();
}

CCatManagerDlg::~CCatManagerDlg() = default;

void CCatManagerDlg::initStyle()
{
    // Widget styles apply only when settings with a style exist; the combo box refreshes its style
    // either way.
    if (m_pSettings && m_pSettings->style) {
        CAppStyle *style = m_pSettings->style;
        const auto dlg = DialogsID(5);
        style->setWidgetStyle(this, dlg, WtContent);
        style->setWidgetStyle(m_pOkButton, dlg, WtAcceptButton);
        style->setWidgetStyle(m_pCancelButton, dlg, WtRejectButton);
        for (QPushButton *button : { m_pAddButton, m_pDelButton, m_pRenameButton, m_pUpButton,
                                     m_pDownButton, m_pAZButton, m_pZAButton })
            style->setWidgetStyle(button, dlg, WtButton);
        style->setWidgetStyle(m_pFieldBox, dlg, WtComboBox);
        style->setWidgetStyle(m_pNameEdit, dlg, WtLineEdit);
        style->setWidgetStyle(m_pList, dlg, WtSettingsList);
    }
    m_pFieldBox->updateStyle();

    resize(contentWidth, contentHeight);
    QWidget *host = parentWidget();
    // Without a host, only this widget is sized.
    if (!host)
        return;
    host->setWindowTitle(tr_("Category Manager"));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    host->resize(contentWidth, contentHeight);
    host->setFixedSize(contentWidth, contentHeight);
    // A window with an owner stays where it is; one without is centred.
    if (!host->parentWidget()) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            host->move(qMax(0, area.x() + (area.width() - contentWidth) / 2),
                       qMax(0, area.y() + (area.height() - contentHeight) / 2));
        }
    }
}

void CCatManagerDlg::setPrompts(TemplatePrompts *prompts)
{
    m_pPrompts = prompts;
}

// An injected prompt object wins and is not owned. Otherwise a box-based one is created once, even
// from this const method, and the dialog owns it.
TemplatePrompts *CCatManagerDlg::prompts() const
{
    if (m_pPrompts)
        return m_pPrompts;
    if (!m_ownPrompts) {
        auto *self = const_cast<CCatManagerDlg *>(this);
        self->m_ownPrompts = std::make_unique<BoxTemplatePrompts>(m_pSettings, self);
    }
    return m_ownPrompts.get();
}

void CCatManagerDlg::setCategories(int fieldIndex)
{
    // The list is cleared first, so an invalid field index leaves it empty.
    m_pList->clear();
    if (!m_pDataFile || !ValueLists::isTagsField(*m_pDataFile, fieldIndex))
        return;
    const QVector<QString> &values = m_pDataFile->doc.docHeader.at(fieldIndex).values;
    const QVector<int> counts = ValueLists::countItems(*m_pDataFile, fieldIndex);
    for (int i = 0; i < values.size(); ++i) {
        // Each row reads as the name with its count, such as "Red(3)"; a missing count shows 0.
        // The tooltip keeps the bare name, which currentName and slotUpdateButtons read back.
        auto *row = new QListWidgetItem(values.at(i) + QLatin1Char('(')
                                        + QString::number(counts.value(i)) + QLatin1Char(')'));
        row->setData(Qt::ToolTipRole, values.at(i));
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        row->setCheckState(Qt::Unchecked);
        m_pList->addItem(row);
    }
}

void CCatManagerDlg::setCurrentCat(int fieldIndex)
{
    // A field not in the combo box changes nothing. A new index reloads the list through
    // OnCurrentIndexChanged.
    const int at = m_pFieldBox->findData(fieldIndex);
    if (at >= 0)
        m_pFieldBox->setCurrentIndex(at);
}

void CCatManagerDlg::OnCurrentIndexChanged(int index)
{
    // An item without data, as when the combo box has no current item, loads no field and so
    // empties the list.
    setCategories(m_pFieldBox->itemData(index).isValid() ? m_pFieldBox->itemData(index).toInt()
                                                         : -1);
}

int CCatManagerDlg::currentField() const
{
    const QVariant data = m_pFieldBox->currentData();
    return data.isValid() ? data.toInt() : -1;
}

QString CCatManagerDlg::currentName() const
{
    QListWidgetItem *row = m_pList->currentItem();
    return row ? row->data(Qt::ToolTipRole).toString() : QString();
}

void CCatManagerDlg::slotUpdateButtons()
{
    QListWidgetItem *row = m_pList->currentItem();
    // With no current row, the name field keeps its text. Rename, Up, Down and Del are disabled,
    // while Add and the sorts stay enabled.
    if (row)
        m_pNameEdit->setText(row->data(Qt::ToolTipRole).toString());
    for (QPushButton *button : { m_pRenameButton, m_pUpButton, m_pDownButton, m_pDelButton })
        button->setEnabled(row != nullptr);
}

void CCatManagerDlg::showNameError()
{
    prompts()->inform(tr_("Error"), tr_("Wrong category name!"));
}

void CCatManagerDlg::OnAddCat()
{
    const int field = currentField();
    if (!m_pDataFile || !ValueLists::isTagsField(*m_pDataFile, field))
        return;
    QString candidate = m_pNameEdit->text();
    bool fromDialog = false;
    // The edit's text is tried first. While the candidate cannot be added, the user is asked for a
    // name. An answer of 101 shows the error and asks again, any other non-zero answer cancels,
    // and 0 sends the candidate back to the check. A refused name from the prompt shows the error
    // before the next prompt.
    while (!ValueLists::canAdd(*m_pDataFile, field, candidate)) {
        if (fromDialog)
            showNameError();
        int answer = prompts()->enterName(candidate);
        while (answer == 101) {
            showNameError();
            answer = prompts()->enterName(candidate);
        }
        if (answer != 0)
            return;
        fromDialog = true;
    }
    ValueLists::addValue(*m_pDataFile, field, candidate);
    setCategories(field);
    m_pNameEdit->clear();
}

void CCatManagerDlg::OnDelCat()
{
    const int field = currentField();
    if (!m_pDataFile || !ValueLists::isTagsField(*m_pDataFile, field))
        return;
    QList<int> rows;
    for (int i = 0; i < m_pList->count(); ++i) {
        if (m_pList->item(i)->checkState() == Qt::Checked)
            rows.append(i);
    }
    // Checked rows take precedence; the current row is deleted only when no row is checked.
    if (rows.isEmpty() && m_pList->currentItem())
        rows.append(m_pList->currentRow());
    if (rows.isEmpty())
        return;
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n")
        + tr_("Do You want to delete selected categories?");
    // Any answer but 0 leaves the values untouched.
    if (prompts()->ask(tr_("Question"), text) != 0)
        return;
    ValueLists::deleteValues(*m_pDataFile, field, rows);
    setCategories(field);
    m_pNameEdit->clear();
    slotUpdateButtons();
}

void CCatManagerDlg::OnReplaceSelCat()
{
    const int field = currentField();
    // The old name is taken before any prompt, from the row's tooltip.
    const QString oldName = currentName();
    if (!m_pDataFile || !m_pList->currentItem() || !ValueLists::isTagsField(*m_pDataFile, field))
        return;
    QString name = m_pNameEdit->text();
    // An empty edit asks for a name first; declining it cancels the rename.
    if (name.isEmpty() && prompts()->enterName(name) != 0)
        return;
    // The first prompt after a refused name shows no error; each later refusal shows the error
    // before asking again.
    if (!ValueLists::canRename(*m_pDataFile, field, name)) {
        if (prompts()->enterName(name) != 0)
            return;
        while (!ValueLists::canRename(*m_pDataFile, field, name)) {
            showNameError();
            if (prompts()->enterName(name) != 0)
                return;
        }
    }
    ValueLists::renameValue(*m_pDataFile, field, oldName, name);
    setCategories(field);
    m_pNameEdit->clear();
    slotUpdateButtons();
}

void CCatManagerDlg::OnUpSelCat(bool isDown)
{
    const int field = currentField();
    if (!m_pDataFile || !m_pList->currentItem())
        return;
    // A negative result means the value was not moved. Otherwise the list is rebuilt and the moved
    // row is selected again, so repeated clicks keep moving it.
    const int to = ValueLists::moveValue(*m_pDataFile, field, currentName(), isDown);
    if (to < 0)
        return;
    setCategories(field);
    m_pList->setCurrentRow(to);
    slotUpdateButtons();
}

void CCatManagerDlg::OnDownSelCat()
{
    OnUpSelCat(true);
}

void CCatManagerDlg::OnAZSelCat(bool isZA)
{
    const int field = currentField();
    if (!m_pDataFile || !ValueLists::isTagsField(*m_pDataFile, field))
        return;
    // Rebuilding the list drops the current row, so the row buttons end disabled.
    ValueLists::sortValues(*m_pDataFile, field, isZA);
    setCategories(field);
    slotUpdateButtons();
}

void CCatManagerDlg::OnZASelCat()
{
    OnAZSelCat(true);
}

void CCatManagerDlg::closeHost()
{
    // Ok and Cancel both only close the host; nothing done through ValueLists is undone here.
    if (QWidget *host = parentWidget())
        host->close();
}

void CCatManagerDlg::OnOk()
{
    closeHost();
}

void CCatManagerDlg::OnCancel()
{
    closeHost();
}

void CCatManagerDlg::paintEvent(QPaintEvent *event)
{
    // The base widget paints first, and then the style draws the dialog over it.
    QWidget::paintEvent(event);
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DialogsID(2), false);
}

void CCatManagerDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    QWidget::resizeEvent(event);
}
