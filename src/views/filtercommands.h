#pragma once

#include "cdatafile.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "checkboxcelistwidget.h"

class CAppSettings;
class QLineEdit;
class QWidget;

// The commands of the filters and the fast search that the workspace's
// slots forward to: the filter editor (OnFilter), the tags filter
// (OnTagsTrig), typing in the search box with its debounce (slotOnSearch)
// and the search settings box (slotOnSearchSetting). What lies outside the
// filters (refilling the views, autosave, the search box's focus) is
// reached through the signals below, which the workspace connects.
class FilterCommands : public QObject
{
    Q_OBJECT

public:
    // workspace: the parent of the dialogs.
    FilterCommands(CAppSettings *settings, CDataFile *dataFile, QWidget *workspace);

    // The template of every search condition; its text list names the
    // searched fields when there are several. The grid and the cards mark
    // hits through it.
    CDataFile::FILTERS_OP &searchCondition() { return m_search; }

    // Pauses of the search box before a refill, in milliseconds (tests
    // shorten them).
    void setDebounceIntervals(int plainMs, int foldingMs);
    // The running debounce timer; -1 when none.
    int searchTimerId() const { return m_searchTimer; }
    // The field list of the open search settings box; null while none is open.
    CheckBoxCEListWidget *searchFieldList() const { return m_fieldList; }

public slots:
    // Runs the filter editor on the active filter's row and makes the row
    // it closes on the active (and last) filter, then refreshes the views.
    void OnFilter();
    // Runs the tags filter dialog, stores the choice in "tagFilterEna" and
    // "filterEnaAndVal", then refreshes the views.
    void OnTagsTrig();
    // The search text changed: the search conditions are made at once, the
    // refill waits for a pause in typing.
    void slotOnSearch(const QString &text);
    // The settings button beside the search box; text is the box's text.
    void slotOnSearchSetting(const QString &text);
    // Runs the search settings box: 0 for OK, -1 otherwise; fills fieldId
    // with the ticked identifiers and op with the chosen operator code.
    int slotSearchSetting(QStringList &fieldId, int &op);
    // "All" and "None" of the search settings box.
    void OnClearSelSearchFiled();
    void OnSelAllSearchFiled();
    // The "Ignore diaeresis" box: stored at once, whatever the box's result.
    void ignoreDiaeresisChecked(bool checked);

signals:
    void autosavePauseRequested();
    void autosaveResumeRequested();
    // UpdateList(true, false, ""), the cards when shown, the category tree's
    // menu and updateControlStatus(false, false).
    void viewsRefreshRequested();
    // The search's refill: UpdateList(true, showProgress, title), clearing
    // the tree's pick when no row is left, the cards when shown, the tree's
    // menu and the preview's details.
    void searchRefillRequested(bool showProgress, const QString &title);
    // The search box takes the keyboard focus back after a refill.
    void searchBoxFocusRequested();
    // The workspace's updateControlStatus(isSelectedGrid, notSetTableFocus).
    void controlStatusUpdate(bool isSelectedGrid, bool notSetTableFocus);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    CAppSettings *m_settings = nullptr;
    CDataFile *m_db = nullptr;
    QPointer<QWidget> m_workspace;
    CDataFile::FILTERS_OP m_search;
    int m_searchTimer = -1;
    bool m_focusBack = false;
    int m_plainPauseMs;
    int m_foldingPauseMs;
    QPointer<CheckBoxCEListWidget> m_fieldList;
};
