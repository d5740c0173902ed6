#pragma once

#include "cdatafile.h"

#include <QIcon>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class AweasomeComboBox;
class AweasomeListWidget;
class CAppSettings;
class QActionGroup;
class QDialog;
class QLabel;
class QListWidgetItem;
class QMenu;
class QPushButton;
class TemplateCanvas;
class TemplatePrompts;

// The record template editor: the pages of the entry form and the fields on
// them, on a working copy of the database's definitions and pages. Nothing
// reaches the database before OK, which applies the copy and carries every
// item over (TemplateApply); Cancel drops it.
class CTmplEditor : public QWidget
{
    Q_OBJECT

public:
    using Page = QPair<QString, QIcon>;

    CTmplEditor(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    ~CTmplEditor() override;

    void init();
    void updatePagesList();
    void updateFields();
    void updateStates();
    void setPageData(int page);
    void applyItems();
    // The boxes asked through; null restores the program's own boxes.
    void setPrompts(TemplatePrompts *prompts);
    // Runs the field and page dialogs; exec by default, tests drive them.
    std::function<void(QDialog *)> runDialog;

    // Where the next field goes on a page holding items at these places:
    // the packed title position of the first 16 x 5 cell block (rows 1..61,
    // columns 1..64) that keeps one cell clear of every item, 0 when there is
    // none. The value item goes two cell rows lower.
    static qint32 freePlace(const QVector<QRect> &items);

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    QVector<CDataFile::sdtype> workFields;
    QVector<Page> workPages;
    QVector<Page> pagePresets;
    QStringList fixedFieldIds;
    QList<int> itemTypes;
    int currentPage = -1;
    int result = -1;

    TemplateCanvas *canvas() const { return m_pCanvas; }
    AweasomeComboBox *pageBox() const { return m_pPageBox; }
    AweasomeListWidget *fieldList() const { return m_pFieldList; }
    QPushButton *okButton() const { return m_pOkButton; }
    QPushButton *pageAddButton() const { return m_pPageAdd; }
    QPushButton *pageDeleteButton() const { return m_pPageDel; }
    QPushButton *pageEditButton() const { return m_pPageEdit; }
    QPushButton *fieldAddButton() const { return m_pFieldAdd; }
    QPushButton *fieldDeleteButton() const { return m_pFieldDel; }
    QPushButton *fieldEditButton() const { return m_pFieldEdit; }
    QMenu *moveMenu() const { return m_pMoveMenu; }

public slots:
    void OnOk();
    void OnCancel();
    void OnPageChanged(int index);
    void OnFieldChanged();
    void OnFieldDoubleClicked(QListWidgetItem *item);
    void OnAddPage();
    void OnDelPage();
    void OnEditPage();
    void OnAddField();
    void OnEditField();
    void OnCopyField();
    void OnDelField();
    void OnApplyField() { }
    void OnMoveSelectedTopage();
    void OnLoadPagesMenuList();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void rebuildPage();
    // The refresh after a field or page command; selectLast picks the last
    // field's two items.
    void refreshAfterCommand(bool selectLast);
    // Runs the field dialog on def; true (def updated) after OK.
    bool runFieldDialog(CDataFile::sdtype &def, const QList<int> &types, bool newId);
    // Runs the page dialog; true (title and icon updated) after OK.
    bool runPageDialog(QString &title, QIcon &icon, bool withCurrent);
    QStringList selectedIds() const;
    QStringList workIds() const;
    int currentFieldIndex() const;
    TemplatePrompts *prompts();
    void run(QDialog *dialog);

    TemplateCanvas *m_pCanvas = nullptr;
    QWidget *m_pPanel = nullptr;
    class QScrollArea *m_pPanelArea = nullptr;
    AweasomeComboBox *m_pPageBox = nullptr;
    AweasomeListWidget *m_pFieldList = nullptr;
    QLabel *m_pPagesLabel = nullptr;
    QLabel *m_pFieldsLabel = nullptr;
    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    QPushButton *m_pPageAdd = nullptr;
    QPushButton *m_pPageDel = nullptr;
    QPushButton *m_pPageEdit = nullptr;
    QPushButton *m_pFieldAdd = nullptr;
    QPushButton *m_pFieldDel = nullptr;
    QPushButton *m_pFieldEdit = nullptr;
    QMenu *m_pMenu = nullptr;
    QMenu *m_pMoveMenu = nullptr;
    QActionGroup *m_pMoveGroup = nullptr;
    std::unique_ptr<TemplatePrompts> m_ownPrompts;
    TemplatePrompts *m_pPrompts = nullptr;
};
