#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

class AweasomeComboBox;
class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class QPushButton;

// The backup manager: lists the backup folders of the backup folder (or of a
// folder the user picks), narrowed to the backups of one known database or
// showing all, and restores the chosen one over its database. result() is 1
// after a successful restore, 0 otherwise; the caller reopens the database.
class CBackupManagerDlg : public QWidget
{
    Q_OBJECT

public:
    // The header summary of one database file.
    struct sDBFile
    {
        qint32 type = 0;
        QString name;
        QString path;
        qint32 accessMode = 0;
        qint32 recordCount = 0;
        QString password; // as stored
        QString cfuid;
        QDateTime created; // as the file system reports it
    };

    // Combo entry data that shows every backup.
    static constexpr int allCategory = 1000;
    // Newest accepted format version of a database header.
    static constexpr qint32 maxVersion = 535;

    CBackupManagerDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    // Rebuilds the database and backup lists and the combo box from the
    // settings' backup folder, or from folder when it is not empty.
    void checkDir(const QString &folder);
    // Reads the header of one database file; false when it cannot be opened,
    // is not a database or is of a newer format.
    static bool loadDBInfo(const QString &path, sDBFile &info);
    // Shows the backups of the database at this position of the databases
    // list, or all of them for allCategory.
    void setCategories(int category);
    // Makes the first combo entry with this data current.
    void setCurrentCat(int category);
    void initStyle();

    int result() const { return m_result; }
    const QList<sDBFile> &databases() const { return m_databases; }
    const QList<sDBFile> &backups() const { return m_backups; }
    AweasomeComboBox *comboBox() const { return m_combo; }
    AweasomeListWidget *backupList() const { return m_list; }

    // The name of a backup folder entry: "<base>.skn" plus one character.
    static bool isBackupFolderName(const QString &name);
    // The database file looked for inside a backup folder entry: the part of
    // the folder name before its first dot, plus ".skn".
    static QString backupFileName(const QString &folderName);

public slots:
    void OnCurrentIndexChanged(int index);
    void OnRestore();
    void OnRestoreFromPath();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeHost();

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    int m_result = 0;
    QList<sDBFile> m_databases;
    QList<sDBFile> m_backups;
    AweasomeComboBox *m_combo = nullptr;
    AweasomeListWidget *m_list = nullptr;
    QPushButton *m_restoreButton = nullptr;
    QPushButton *m_restoreFromPathButton = nullptr;
};
