#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>

class AweasomeComboBox;
class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class QLineEdit;
class QPushButton;
class TemplatePrompts;

// The new-collection wizard: where the collection goes, its file and
// collection names, its icon and its preview settings. Create checks the
// choice against the disk first and only then builds the stamp template
// into the caller's data file; a refused check, Cancel or closing the
// window leave that data file as it was. Mode 0 builds from the built-in
// template, mode 1 from a template database given as bytes, mode 2 only
// asks for a place (the Dropbox restore).
class CNewFileDlg : public QWidget
{
    Q_OBJECT

public:
    CNewFileDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent, int mode,
                QByteArray *templateBytes);
    ~CNewFileDlg() override;

    // Proposes a file name that is free in the folder.
    void initDBName();
    void initStyle();
    // The checks of Create; each refusal shows its message. True sets
    // newDbPath (and, in modes 0 and 1, the folder of the new collection).
    bool validateDB();
    // Builds the stamp template into the data file. False while the data
    // file's formulas run: it stays as it was.
    bool constructBaseFile();
    void setPrompts(TemplatePrompts *prompts);
    // Whether the template bytes of mode 1 read as a database.
    bool templateLoads() const { return m_templateLoads; }

    CDataFile *dataFile = nullptr;
    CAppSettings *settings = nullptr;
    const int mode;
    QByteArray *templateBytes = nullptr;
    int result = -1;
    QString newDbPath;
    QLineEdit *fileNameEdit = nullptr;
    QLineEdit *folderEdit = nullptr;
    QLineEdit *collectionNameEdit = nullptr;
    AweasomeComboBox *typeCombo = nullptr;
    AweasomeListWidget *iconList = nullptr;
    AweasomeComboBox *previewImagesCombo = nullptr;
    AweasomeComboBox *previewQualityCombo = nullptr;
    QPushButton *createButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *browseButton = nullptr;
    QPushButton *customIconButton = nullptr;
    QPushButton *showAllButton = nullptr;

public slots:
    void OnOk();
    void OnCancel();
    void OnExit();
    void OnBrowse();
    void OnCustomIcon();
    void slotShowAllIcon();
    void OnColTypeChanged(int idx);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void addBuiltInIcons(bool customTexts);
    bool refuse(const QString &text);
    TemplatePrompts *prompts();
    void closeHost();

    QWidget *m_step1 = nullptr;
    int m_width = 800;
    int m_height = 580;
    bool m_templateLoads = true;
    std::unique_ptr<TemplatePrompts> m_ownPrompts;
    TemplatePrompts *m_pPrompts = nullptr;
};
