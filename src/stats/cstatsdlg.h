#pragma once

#include "dialoghostwindow.h"

#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>

class AweasomeComboBox;
class AweasomeListWidget;
class AweasomeSpinBox;
class CAppSettings;
class CDataFile;
class CSDLContainer;
class CSDLItem;
class CStats;
class QLineEdit;
class QPushButton;

// The Statistic Manager: the settings of a statistics panel, their data sets
// as chips (Field order, Available fields, Trash), and the editor of the
// selected chip at the right. Every edit goes into the panel's settings at
// once and the panel is recomputed; Ok stores the settings in the database,
// Cancel and closing bring back the stored ones.
class CStatsDlg : public QWidget
{
    Q_OBJECT

public:
    CStatsDlg(CDataFile *data, CAppSettings *settings, CStats *stats, QWidget *parent);
    ~CStatsDlg() override;

    // The script editor that "Edit" runs modally on the selected chip, with
    // the manager as its parent: true when it ended with OK and put the
    // edited text into the chip's script. At OK it runs check on the text
    // and, when check answers with a message, shows it and stays open. The
    // statistics script editor (CScriptDlgWin) runs when none is set; tests
    // may set their own.
    using TextCheck = std::function<QString(const QString &text)>;
    using ScriptEditor = std::function<bool(CDataFile *data, CAppSettings *settings, CSDLItem *item,
                                            const TextCheck &check, QWidget *parent)>;
    static void setScriptEditor(ScriptEditor editor);
    // The check "Edit" hands the script editor: a text holding a separator
    // of the stored settings gets a message naming them.
    static QString separatorCheck(const QString &text);

    // Refreshes the editor for the selected chip.
    void updateFields();

    QString title;
    QPushButton *newButton = nullptr;
    QPushButton *deleteButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    AweasomeComboBox *colorBox = nullptr;
    AweasomeComboBox *styleBox = nullptr;
    QLineEdit *nameEdit = nullptr;
    AweasomeComboBox *dataSetBox = nullptr;
    AweasomeComboBox *sourceBox = nullptr;
    AweasomeComboBox *quantityBox = nullptr;
    AweasomeComboBox *formatBox = nullptr;
    AweasomeComboBox *sortBox = nullptr;
    AweasomeSpinBox *widthBox = nullptr;
    QLineEdit *scriptLine = nullptr;
    QPushButton *editButton = nullptr;
    AweasomeListWidget *settingsList = nullptr;
    // Field order, Available fields, Trash.
    QList<CSDLContainer *> containers;
    CSDLItem *selectedItem = nullptr;

public slots:
    void OnOk();
    void OnExit();
    void slotSelectSetting(int row);
    void slotAddSetting();
    void slotDelSetting();
    void OnItemSelected(void *item);
    void slotPress();
    void slotEnterTxt(const QString &text);
    void slotSetSpinBox(int value);
    void slotChangedStyle(int index);
    void OnCurrentIndex1Changed(int index);
    void slotOnComboSet1(int index);
    void slotOnComboSet2(int index);
    void slotOnComboSet3(int index);
    void slotOnComboSet4(int index);
    void slotOnSort(int index);
    void slotOnScriptEdit();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFieldLists();
    void buildChipLists();
    void buildEditor();
    void loadField();
    void initStyle();
    void connectFieldLists(bool on);
    QList<AweasomeComboBox *> comboBoxes() const;

    CDataFile *m_data = nullptr;
    CAppSettings *m_settings = nullptr;
    CStats *m_stats = nullptr;
    bool m_dragging = false;
    QPoint m_pressPos;
    QString m_sourceDefault;
    QString m_quantityDefault;
};

// The window of the Statistic Manager; Escape, Return and Enter do not close
// it.
class CStatsDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CStatsDlgWin(CDataFile *data, CAppSettings *settings, CStats *stats, QWidget *parent);

    CStatsDlg *mainWidget = nullptr;
};
