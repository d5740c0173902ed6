#pragma once

#include <QWidget>

#include <memory>

class AweasomeComboBox;
class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class QLineEdit;
class QPushButton;
class TemplatePrompts;

// The value-list manager: adds, deletes, renames, moves and sorts the value
// names of the database's Tags fields. Every change goes to the open
// database at once (see ValueLists); OK and Cancel only close the window.
class CCatManagerDlg : public QWidget
{
    Q_OBJECT

public:
    CCatManagerDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    ~CCatManagerDlg() override;

    // Refills the value list for the field: "name(count)" per value.
    void setCategories(int fieldIndex);
    // Makes the combo entry of that field current; nothing when none matches.
    void setCurrentCat(int fieldIndex);
    void initStyle();
    // The boxes asked through; null restores the program's own boxes. The
    // prompts must outlive the dialog.
    void setPrompts(TemplatePrompts *prompts);

    AweasomeComboBox *fieldBox() const { return m_pFieldBox; }
    AweasomeListWidget *valueList() const { return m_pList; }
    QLineEdit *nameEdit() const { return m_pNameEdit; }
    QPushButton *addButton() const { return m_pAddButton; }
    QPushButton *delButton() const { return m_pDelButton; }
    QPushButton *renameButton() const { return m_pRenameButton; }
    QPushButton *upButton() const { return m_pUpButton; }
    QPushButton *downButton() const { return m_pDownButton; }
    QPushButton *azButton() const { return m_pAZButton; }
    QPushButton *zaButton() const { return m_pZAButton; }
    QPushButton *okButton() const { return m_pOkButton; }

public slots:
    void OnOk();
    void OnCancel();
    void OnAddCat();
    void OnDelCat();
    void OnReplaceSelCat();
    void OnUpSelCat(bool isDown = false);
    void OnDownSelCat();
    void OnAZSelCat(bool isZA = false);
    void OnZASelCat();
    void OnCurrentIndexChanged(int index);
    void slotUpdateButtons();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int currentField() const;
    // The bare name of the current row; empty without one.
    QString currentName() const;
    TemplatePrompts *prompts() const;
    void showNameError();
    void closeHost();

    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    AweasomeComboBox *m_pFieldBox = nullptr;
    QLineEdit *m_pNameEdit = nullptr;
    QPushButton *m_pAddButton = nullptr;
    QPushButton *m_pDelButton = nullptr;
    QPushButton *m_pRenameButton = nullptr;
    QPushButton *m_pUpButton = nullptr;
    QPushButton *m_pDownButton = nullptr;
    QPushButton *m_pAZButton = nullptr;
    QPushButton *m_pZAButton = nullptr;
    AweasomeListWidget *m_pList = nullptr;
    CAppSettings *m_pSettings = nullptr;
    CDataFile *m_pDataFile = nullptr;
    std::unique_ptr<TemplatePrompts> m_ownPrompts;
    TemplatePrompts *m_pPrompts = nullptr;
};
