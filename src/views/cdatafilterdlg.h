#pragma once

#include "dialoghostwindow.h"

#include "cdatafile.h"

#include <QDialog>
#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeListWidget;
class AweasomeTreeWidget;
class CAppSettings;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

// The filter editor: named filters of the open database, their conditions,
// and the choice of the active filter (the filter list's current row: 0 none,
// 1 the search conditions, n >= 2 the named filter n - 2). Every change goes
// straight into the database's filter list; there is no undo.
class CDataFilterDlg : public QWidget
{
    Q_OBJECT

public:
    CDataFilterDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    // Operator code <-> operator box index: code - 1 for codes 1 to 10,
    // else 0; index + 1 for 0 to 9, else 1.
    static int opToID(int code);
    static int idToOp(int index);
    // Join code <-> join box index: code - 1 for 1 to 4, else 0; index + 1
    // for 0 to 3, else 1.
    static int flopToID(int code);
    static int idToFlop(int index);

    void initStyle();
    void updateList();
    void updateTree();
    void updateState();

    // The condition the editors describe, as Add and Apply store it.
    CDataFile::FILTERS_OP conditionFromEditors() const;

    AweasomeListWidget *m_pFilterList = nullptr;
    AweasomeTreeWidget *m_pElemTree = nullptr;
    AweasomeComboBox *m_pJoin = nullptr;
    AweasomeComboBox *m_pField = nullptr;
    AweasomeComboBox *m_pOperator = nullptr;
    QLineEdit *m_pValue = nullptr;
    AweasomeCheckBox *m_pCaseSensitive = nullptr;
    QPushButton *m_pDelElem = nullptr;
    QPushButton *m_pNew = nullptr;
    QPushButton *m_pDelete = nullptr;
    QPushButton *m_pRename = nullptr;
    QPushButton *m_pApply = nullptr;
    QPushButton *m_pAdd = nullptr;
    QPushButton *m_pDone = nullptr;

public slots:
    void OnExit();
    void OnItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void OnFilterItemChanged();
    void OnNew();
    void OnRenameFolter();
    void OnDelete();
    void OnAddElem();
    void OnUpdateElem();
    void OnDelElem();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The named filter of the current row; null for rows 0 and 1.
    CDataFile::sFilter *currentFilter() const;
    int currentCondition() const;

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
};

// The filter editor's window. Escape, Return and Enter do nothing.
class CDataFilterDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CDataFilterDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CDataFilterDlg *content() const { return m_content; }

private:
    CDataFilterDlg *m_content = nullptr;
};
