#pragma once

#include <QImage>
#include <QSize>
#include <QVector>
#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeListWidget;
class AweasomeTableWidget;
class CAppSettings;
class CDataFile;
class QLineEdit;
class QPushButton;

// The database settings in two steps: the name, the maximum picture size,
// the icon, the preview choices and the title field on step 1; the field
// titles on step 2. Finish writes the name, the icon, the maximum size and
// the titles into the database and shrinks the stored pictures to the
// maximum. The opener fills the title-field list before the run and reads
// result(): -1 when the user left without finishing, 0 after Finish.
class CDBStructureDlg : public QWidget
{
    Q_OBJECT

public:
    CDBStructureDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    // The sides offered for the largest stored picture, in list order.
    static QVector<int> maxImageSides();

    int result() const { return m_result; }
    QLineEdit *nameBox() const { return m_nameBox; }
    AweasomeComboBox *maxSizeBox() const { return m_maxSizeBox; }
    AweasomeComboBox *previewCountBox() const { return m_previewCountBox; }
    AweasomeComboBox *qualityBox() const { return m_qualityBox; }
    AweasomeComboBox *titleFieldBox() const { return m_titleFieldBox; }
    AweasomeCheckBox *localizeBox() const { return m_localizeBox; }
    AweasomeListWidget *iconList() const { return m_iconList; }
    AweasomeTableWidget *fieldTable() const { return m_fieldTable; }

    // Appends the picture of the file, scaled to 96 x 96, as a new icon entry
    // and makes it current. False (and nothing added) for a path shorter than
    // five characters or a file that does not read as a picture.
    bool addCustomIconFile(const QString &path);

    void initStyle();
    void genTableList();
    // Writes the name, the icon and the maximum size and shrinks the
    // pictures; false (nothing written) when the name is blank.
    bool updateBaseFile();
    void updateDataFromTable();

public slots:
    void OnExit();
    void OnOk();
    void OnStep1();
    void OnStep2();
    void OnCustomIcon();
    void OnShowAll();
    void OnCancel();
    void OnCurLang(bool isChecked);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeControls();
    void fillMaxSizeList();

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    int m_width = 700;
    int m_height = 620;
    QWidget *m_page1 = nullptr;
    QWidget *m_page2 = nullptr;
    QLineEdit *m_nameBox = nullptr;
    AweasomeComboBox *m_maxSizeBox = nullptr;
    AweasomeCheckBox *m_localizeBox = nullptr;
    AweasomeComboBox *m_previewCountBox = nullptr;
    AweasomeComboBox *m_qualityBox = nullptr;
    AweasomeComboBox *m_titleFieldBox = nullptr;
    AweasomeListWidget *m_iconList = nullptr;
    QPushButton *m_customIconButton = nullptr;
    QPushButton *m_showAllButton = nullptr;
    AweasomeTableWidget *m_fieldTable = nullptr;
    QPushButton *m_finishButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    int m_result = -1;
};
