/*
 * Runs the workspace's filter commands: the filter dialog, the tags dialog, the fast search and
 * the search settings dialog. Each modal dialog is wrapped in autosave pause and resume signals.
 * The filter and tags dialogs then end with a views refresh request. A search text is applied to
 * the database at once, while the refill waits on a single timer that each new text restarts; when
 * it fires it asks for the refill and for the search box's focus. The settings dialog keeps its
 * field list in m_fieldList while it is open so that its All and None buttons can reach it.
 */
#include "filtercommands.h"

#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafilterdlg.h"
#include "checkboxcelistwidget.h"
#include "checkboxlistwidgetitem.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "ctagsdlg.h"
#include "fastsearch.h"
#include "statictranslate.h"
#include "tagsfilter.h"
#include "viewslog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>

#include "aweasomelistwidget.h"

FilterCommands::FilterCommands(CAppSettings *settings, CDataFile *dataFile, QWidget *workspace)
    : QObject(workspace)
    , m_settings(settings)
    , m_db(dataFile)
    , m_workspace(workspace)
    , m_search(FastSearch::initialCondition())
    , m_plainPauseMs(FastSearch::defaultPauseMs)
    , m_foldingPauseMs(FastSearch::defaultFoldingPauseMs)
{
}

void FilterCommands::setDebounceIntervals(int plainMs, int foldingMs)
{
    m_plainPauseMs = plainMs;
    m_foldingPauseMs = foldingMs;
}

void FilterCommands::OnFilter()
{
    if (!m_db)
        return;
    emit autosavePauseRequested();
    auto *window = new CDataFilterDlgWin(m_db, m_settings, m_workspace);
    // The dialog opens on the active filter's row. The row left current when it closes becomes
    // both the active and the last filter, in memory and in the properties, whichever way it was
    // closed.
    window->content()->m_pFilterList->setCurrentRow(m_db->activeFilter);
    window->exec();
    const int row = window->content()->m_pFilterList->currentRow();
    m_db->activeFilter = row;
    m_db->lastFilter = row;
    m_db->doc.props[QStringLiteral("filterId")] = QString::number(row);
    m_db->doc.props[QStringLiteral("lastFilterId")] = QString::number(row);
    delete window;
    m_db->modified = true;
    emit autosaveResumeRequested();
    emit viewsRefreshRequested();
}

void FilterCommands::OnTagsTrig()
{
    if (!m_db)
        return;
    emit autosavePauseRequested();
    auto *window = new CTagsDlgWin(m_db, m_settings, m_workspace);
    window->exec();
    delete window;
    // Rewritten however the dialog ended: the model is what counts.
    TagsFilter::storeChoice(*m_db);
    emit autosaveResumeRequested();
    emit viewsRefreshRequested();
}

void FilterCommands::slotOnSearch(const QString &text)
{
    if (!m_db)
        return;
    FastSearch::applySearchText(*m_db, m_search, text);
    // This is set on every search, so the next firing also hands focus back to the search box.
    m_focusBack = true;
    // Killing the pending timer keeps only one alive. Typing "abc" quickly refills once, one pause
    // after the "c".
    if (m_searchTimer != -1)
        killTimer(m_searchTimer);
    // The pause is chosen at each call, so switching folding on or off takes effect with the next
    // text.
    const int pause = FastSearch::ignoresDiacritics(*m_db) ? m_foldingPauseMs : m_plainPauseMs;
    m_searchTimer = startTimer(pause, Qt::CoarseTimer);
    emit controlStatusUpdate(false, true);
}

void FilterCommands::timerEvent(QTimerEvent *event)
{
    // Other timers go to the base class. The search timer is killed on its first firing, so it
    // fires only once.
    if (event->timerId() != m_searchTimer) {
        QObject::timerEvent(event);
        return;
    }
    killTimer(m_searchTimer);
    m_searchTimer = -1;
    // "Searching..." is sent only when folding is on and a text is stored; an empty search refills
    // with no notice.
    const bool folding = m_db && FastSearch::ignoresDiacritics(*m_db)
        && !m_db->doc.props.value(QStringLiteral("searchedString")).isEmpty();
    emit searchRefillRequested(folding, folding ? tr_("Searching...") : QString());
    if (m_focusBack) {
        m_focusBack = false;
        emit searchBoxFocusRequested();
    }
}

void FilterCommands::slotOnSearchSetting(const QString &text)
{
    if (!m_db)
        return;
    QStringList fieldIds;
    int op = 0;
    // Only a dialog result of 0 stores the choice; any other result stops here.
    if (slotSearchSetting(fieldIds, op) != 0)
        return;
    FastSearch::storeChoice(*m_db, m_search, FastSearch::choiceFromTicked(*m_db, fieldIds, op));
    // Rerunning the search with the box's text writes "searchedString" back after the dialog
    // emptied it, and restarts the refill timer.
    slotOnSearch(text);
    m_db->modified = true;
}

int FilterCommands::slotSearchSetting(QStringList &fieldId, int &op)
{
    if (!m_db)
        return -1;
    const FastSearch::Choice stored = FastSearch::readChoice(*m_db);

    QPointer<CInfoDlgWin> window = new CInfoDlgWin(m_settings, m_workspace, 1.0, 400);
    // This property matches the window to the combo box's style selector, which names CInfoDlgWin
    // with dlg_2133332=true.
    window->setProperty("dlg_2133332", true);
    window->setWindowTitle(tr_("Search Settings"));
    CInfoDlg *panel = window->m_pInfoDlg;
    if (panel->m_pTextLabel) {
        panel->m_pTextLabel->setGeometry(20, 5, 380, 40);
        panel->m_pTextLabel->setText(tr_("Field (s):"));
        panel->m_pTextLabel->setAlignment(Qt::AlignVCenter);
    }
    CAppStyle *style = m_settings ? m_settings->style : nullptr;

    auto *list = new CheckBoxCEListWidget(m_settings, panel, QStringLiteral("CInfoDlg"));
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setGeometry(185, 10, 200, 175);
    if (style)
        style->setWidgetStyle(list, DlgMessage, WtSettingsList);
    const QVector<CDataFile::sdtype> &header = m_db->doc.docHeader;
    for (int i = 0; i < header.size(); ++i) {
        const CDataFile::sdtype &def = header.at(i);
        if (!FastSearch::isSearchableType(def.type))
            continue;
        auto *item = new CheckboxListWidgetItem(def.title);
        item->setToolTip(def.id);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        list->addItem(item, false);
        // With no stored list a field is ticked by header index, otherwise by identifier. The
        // identifier sits in the tooltip and is read back from there after the dialog.
        const bool ticked
            = stored.fieldIds.isEmpty() ? i == stored.fieldIndex : stored.fieldIds.contains(def.id);
        item->setSkipSetCheckState(false);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    // m_fieldList gives the All and None buttons access to the list only while the dialog runs; it
    // is reset after exec.
    m_fieldList = list;

    auto *all = new QPushButton(tr_("All"), panel);
    all->setGeometry(15, 70, 70, 25);
    // All is wired to OnClearSelSearchFiled, which passes true to setCheckedAll, and None to
    // OnSelAllSearchFiled, which passes false.
    connect(all, &QPushButton::clicked, this, &FilterCommands::OnClearSelSearchFiled);
    auto *none = new QPushButton(tr_("None"), panel);
    none->setGeometry(95, 70, 70, 25);
    connect(none, &QPushButton::clicked, this, &FilterCommands::OnSelAllSearchFiled);
    for (QPushButton *b : { all, none }) {
        b->setProperty("capitalizeBtnText", true);
        if (style)
            style->setWidgetStyle(b, DlgMessage, WtButton);
    }

    auto *ignore = new AweasomeCheckBox(panel);
    ignore->setText(QStringLiteral("Ignore diaeresis"));
    ignore->setGeometry(15, 120, 150, 25);
    // The checkbox reads the property as a number. Clicking it writes "1" or an empty string at
    // once, so the change stays however the dialog ends.
    ignore->setChecked(m_db->doc.props.value(QStringLiteral("Ignore diaeresis")).toInt() != 0);
    connect(ignore, &QCheckBox::clicked, this, &FilterCommands::ignoreDiaeresisChecked);

    auto *ops = new AweasomeComboBox(
        true, QStringLiteral("KN CVirerezuz CInfoDlgWin[dlg_2133332=true] CInfoDlg"), m_settings,
        panel);
    ops->setGeometry(15, 40, 150, 22);
    ops->addItems({ tr_("Equal"), tr_("Not Equal"), tr_("Contains"), tr_("Not Contains"),
                    QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"),
                    QStringLiteral("<="), tr_("Starts with"), tr_("Ends with") });
    // opToID and idToOp convert between the stored operator code and the combo box's row.
    ops->setCurrentIndex(CDataFilterDlg::opToID(stored.op));
    if (style)
        style->setWidgetStyle(ops, DlgMessage, WtComboBox);
    ops->updateStyle();

    window->exec();
    // "searchedString" is emptied however the dialog ends; slotOnSearchSetting writes it back only
    // after a result of 0.
    m_db->doc.props[QStringLiteral("searchedString")] = QString();
    fieldId.clear();
    m_fieldList = nullptr;
    if (!window) // gone with its parent
        return -1;
    const int result = panel->m_nResult;
    // Ticked rows are read in list order, and each row's identifier is taken from its tooltip.
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->getChecked())
            fieldId << list->item(row)->toolTip();
    }
    op = CDataFilterDlg::idToOp(ops->currentIndex());
    delete window;
    return result;
}

void FilterCommands::OnClearSelSearchFiled()
{
    if (m_fieldList)
        m_fieldList->setCheckedAll(true, false);
}

void FilterCommands::OnSelAllSearchFiled()
{
    if (m_fieldList)
        m_fieldList->setCheckedAll(false, false);
}

void FilterCommands::ignoreDiaeresisChecked(bool checked)
{
    if (m_db)
        m_db->doc.props[QStringLiteral("Ignore diaeresis")]
            = checked ? QStringLiteral("1") : QString();
}
