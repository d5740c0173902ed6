#pragma once

#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class CAppSettings;
class CDataFile;
class QLineEdit;
class QPushButton;

// The content of the preferences window: autosave, backups, backup folder,
// update check, window geometry, database path display, language, text
// scale, how user files are added, and the two ask-again keys of the open
// database. OK writes the settings file.
class CSettingsDlg : public QWidget
{
    Q_OBJECT
public:
    CSettingsDlg(CAppSettings *settings, CDataFile *dataFile, QWidget *parent);

    // 0 after OK, 1 otherwise.
    int getResult() const { return m_nResult; }
    void initStyle();

    // The value tables of the boxes. A stored value between two choices
    // shows the choice below it (autosave) or the nearest the table gives
    // (backups); an index outside a table stores its fallback.
    static int autosaveIndexForMinutes(int minutes);
    static int autosaveMinutesForIndex(int index);
    static int backupIndexForCount(int count);
    static int backupCountForIndex(int index);
    static int updateIndexForInterval(int interval);
    static int updateIntervalForIndex(int index);
    // The backup folder as stored: "/" separators and a trailing "/"; an
    // empty answer stays empty.
    static QString normalizedFolder(QString folder);

    static constexpr int kWidth = 333;
    static constexpr int kHeight = 560;

    QPushButton *m_pOkButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    AweasomeComboBox *m_pAutoSaveBox = nullptr;
    AweasomeComboBox *m_pBackupsBox = nullptr;
    QLineEdit *m_pBackupFolderEdit = nullptr;
    QPushButton *m_pBrowseButton = nullptr;
    AweasomeComboBox *m_pUpdateBox = nullptr;
    AweasomeCheckBox *m_pGeometryCheck = nullptr;
    AweasomeComboBox *m_pLanguageBox = nullptr;
    AweasomeCheckBox *m_pPathCheck = nullptr;
    AweasomeComboBox *m_pScaleBox = nullptr;
    AweasomeComboBox *m_pCopyBox = nullptr;
    AweasomeCheckBox *m_pAskItemsCheck = nullptr;
    AweasomeCheckBox *m_pAskImageCheck = nullptr;

public slots:
    void OnOk();
    void OnCancel();
    void OnExit();
    void OnBrowse();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AweasomeComboBox *makeComboBox();
    AweasomeCheckBox *makeCheckBox(const QString &text);

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    int m_nResult = 1;
};
