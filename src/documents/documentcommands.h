#pragma once

#include "cdatafile.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <thread>

class CAppSettings;
class CStorage;
class CStorageSettings;
class ProgressSink;

// The commands of the open database as a document: loading a file into the
// open database, the safe save with the view state stored in the database,
// autosave, Save As and Save Template, the password change and the manual
// backup. The workspace's slots forward here; the dialogs (file choosers,
// the password boxes, the manager page) stay in the workspace and hand their
// answers in, so that everything here runs without a main window.
//
// Messages go to the settings' prompt interface (UserPrompts).
// What the new-collection wizard answers: result -1 when it was closed or
// cancelled, 0 for OK with the chosen database path, the collection name,
// the icon (null when none was chosen) and the two preview choices (list
// indexes; the database stores them + 1).
struct NewFileChoice
{
    int result = -1;
    QString path;
    QString collectionName;
    QImage icon;
    int previewCount = 0;
    int previewQuality = 0;
};

// Runs the new-collection wizard on the chosen folder (ending in "/"). For
// a blank database it builds the record template into the open database and
// gives it a new id before it answers OK.
using NewFileWizard = std::function<NewFileChoice(const QString &folder, bool fromTemplate)>;

class DocumentCommands
{
public:
    // One picture of a database template: its file name and either the
    // file it is copied from (a database on disk) or its bytes (a download).
    struct TemplateFile
    {
        QString name;
        QString sourcePath; // copied when not empty
        QByteArray bytes;   // written otherwise
        static TemplateFile fromBytes(const QString &name, const QByteArray &bytes)
        {
            return { name, QString(), bytes };
        }
        static TemplateFile fromFile(const QString &name, const QString &sourcePath)
        {
            return { name, sourcePath, QByteArray() };
        }
    };

    // The view values stored in the database at every save; without the
    // splitter sizes the stored "Geometry" stays as it is.
    struct ViewState
    {
        QList<int> outerSizes; // outer splitter: category tree | right side
        QList<int> innerSizes; // inner splitter: record list | preview
        int styleId = 0;
        int rowHeight = 22;
        int groupBy = 0;
        int sort = 0; // grid column, plus 0x10000 when descending
    };

    enum class LoadResult {
        Loaded,
        CannotOpen, // missing or unreadable file
        Refused, // not a database, unsupported or damaged (-1)
        Newer, // written by a newer program (-1000)
        PasswordRefused, // protected, and the password was not given
        FormulasRunning, // the open database's formulas run: it stays (-2)
    };

    enum class PasswordResult { Changed, Mismatch, WrongOld, NotStored };

    DocumentCommands(CDataFile *dataFile, CAppSettings *settings, CStorage *storage,
                     CStorageSettings *storageSettings);
    // Waits for a picture copy still running.
    ~DocumentCommands();
    DocumentCommands(const DocumentCommands &) = delete;
    DocumentCommands &operator=(const DocumentCommands &) = delete;

    // Where the workspace's view state comes from at each save; without it
    // the values already in the database are kept.
    void setViewStateSource(std::function<ViewState()> source) { m_viewState = std::move(source); }
    // Asks the password of a protected database; true with the typed text
    // in password, false when the user cancelled.
    using PasswordQuestion = std::function<bool(const QString &path, QString &password)>;
    void setPasswordQuestion(PasswordQuestion ask) { m_askPassword = std::move(ask); }
    // The program's Save command, which a command that saves at once goes
    // through (so that the user sees the save as after Save); without it
    // such a command writes the file itself.
    void setSaveCommand(std::function<void()> save) { m_saveCommand = std::move(save); }

    // ---- Pure rules -------------------------------------------------------

    // "filterEnaAndVal": one entry per field definition joined by "#", each
    // a flag word, "[|]" and the chosen values joined by "[,]". Applies it
    // to the field definitions when the entry count matches (and is at least
    // one); entries without "[|]" leave their field alone. False when the
    // whole text was ignored.
    static bool applyTagChoice(QVector<CDataFile::sdtype> &header, const QString &text);
    // The tags filter choice of the field definitions in the same format.
    static QString tagChoiceText(const QVector<CDataFile::sdtype> &header);
    // "Geometry": four integers joined by "#". False (outputs untouched)
    // unless there are exactly four parts.
    static bool parseGeometry(const QString &text, QList<int> *outer, QList<int> *inner);
    // The text of two splitters' sizes; a missing size counts as 0.
    static QString geometryText(const QList<int> &outer, const QList<int> &inner);
    // The grid row height of a stored value: below 16 gives 22, above 176
    // gives 176.
    static int clampRowHeight(int stored);
    // The database file a path handed over by the system names: "file://"
    // removed, and a database folder stands for the same-named file inside
    // it. Empty when the argument does not end with ".skn".
    static QString handedOverPath(const QString &argument);
    // A new database id: a random number from 0 to 2^31 - 1 in lower-case
    // hexadecimal without leading zeros.
    static QString newDatabaseId();
    // Save As and Save Template put the copy into a folder of its own: the
    // answer A (folder F, name N) gives F/N/N, with ".skn" appended when N
    // lacks it.
    static QString copyTargetPath(const QString &answer);

    // ---- Loading -------------------------------------------------------------

    // Loads the database file at path into the open database. On success
    // the file is named in the database, remembered in the settings, the
    // modified flag is clear and "Ignore diaeresis init" copies "Ignore
    // diaeresis". On any failure the open database keeps its content and
    // gets back the name of the file it was loaded from (or none), so that
    // nothing is ever saved over the refused file; the reason is shown.
    // A protected database whose password was not verified in this run is
    // asked for it first. With progress, the "Loading database..." box is
    // up while the file is read and taken in; it cannot be cancelled.
    LoadResult loadDocument(const QString &path, ProgressSink *progress);
    // The file the open content was last loaded from or saved to; empty when
    // none.
    QString loadedPath() const { return m_loadedPath; }
    // Records that the password of this database was verified in this run
    // (the manager page asks before it hands a file over).
    void markPasswordVerified(const QString &path);
    bool isPasswordVerified(const QString &path) const;

    // ---- Saving ---------------------------------------------------------------

    // The safe save of the open database to its file, with the view state
    // stored first. True when the file was written and renamed into place;
    // on failure "Error" / "Can't save DB!" is shown, the old file stays and
    // the modified flag is kept. templateOnly writes the record template
    // without items and leaves the modified flag alone.
    bool saveDocument(bool templateOnly);
    // The autosave tick: saves when the database has items and is modified.
    // True when a save happened and succeeded.
    bool autoSave();

    // Save As (isTemplate false) or Save Template (true) to the answer of
    // the save dialog (see copyTargetPath). Save As copies the image folder
    // and makes the copy the open database; Save Template writes the record
    // template and leaves the open database, its identity and the image
    // store's folders exactly as they were, whatever happens. A Save As onto
    // the open file itself saves in place. The written file's path, or
    // empty on failure.
    QString saveCopy(const QString &answer, bool isTemplate);

    // ---- New databases from a template ----------------------------------------

    // The template chooser fills these before it asks for a new database
    // from a template: a complete database file, and its image folder's
    // pictures. unlocked: the template's password was given (see
    // unlockTemplate), so the new database opens without asking again.
    void setTemplate(const QByteArray &buffer, const QList<TemplateFile> &files,
                     bool unlocked = false)
    {
        m_templateBuffer = buffer;
        m_templateFiles = files;
        m_templateUnlocked = unlocked;
    }
    QByteArray templateBuffer() const { return m_templateBuffer; }
    QList<TemplateFile> templateFiles() const { return m_templateFiles; }
    void clearTemplate()
    {
        m_templateBuffer.clear();
        m_templateFiles.clear();
        m_templateUnlocked = false;
    }
    // A database file chosen as a template: true when it carries no
    // password, or its password was asked (the password question) and given
    // right; a wrong one is reported ("Wrong password!").
    bool unlockTemplate(const QString &path);
    // path with ".skn" appended unless it ends with it (case-sensitive).
    static QString withDatabaseSuffix(const QString &path);
    // A name from outside reduced to a plain file name: the part after the
    // last "/" or "\\", without leading dots; empty when nothing is left.
    static QString plainFileName(const QString &name);
    // Writes the template buffer as the database file at path (".skn"
    // already appended), creating its folder, and every template picture
    // into the file's image folder under its plain name, copied one file at
    // a time (pictures that cannot be written are skipped). The open database is not touched.
    // False, with "Error" / "Can't create file!" shown, when the buffer is
    // empty or the file cannot be written.
    bool writeTemplateFiles(const QString &path);
    // writeTemplateFiles with the pictures copied on a thread of their own:
    // returns once the database file is written (or has failed, as
    // writeTemplateFiles), while the pictures, taken out of the template,
    // are still being copied. Nothing may read the new image folder before
    // finishTemplatePictures() has returned.
    bool startTemplateFiles(const QString &path);
    // Waits until the pictures of startTemplateFiles are all in place; at
    // once when no copy runs.
    void finishTemplatePictures();
    bool templatePicturesPending() const { return m_pictureCopy.joinable(); }
    // The largest template picture copied from a file; a larger one is left
    // out. Tests lower it.
    static constexpr qint64 defaultTemplatePictureLimit = 256LL * 1024 * 1024;
    static qint64 templatePictureLimit;
    // Copies from onto to (which does not exist) when from is a regular file
    // that is not a link and holds at most templatePictureLimit bytes; the
    // source is opened without blocking, so a FIFO or device never holds the
    // copy up. False, with nothing left at to, otherwise.
    static bool copyRegularFile(const QString &from, const QString &to);
    // How a template picture given as a file is copied (copyRegularFile onto a
    // target that does not exist); runs on the copy's thread. Tests slow it.
    using PictureCopier = std::function<bool(const QString &from, const QString &to)>;
    void setPictureCopier(PictureCopier copy) { m_copyPicture = std::move(copy); }
    // Gives the open database the identity chosen in the wizard: icon
    // (96 x 96, when one was chosen), collection name, preview choices + 1,
    // and a new database id; copies the preview values into the storage
    // settings and the image store.
    void applyNewIdentity(const NewFileChoice &choice);
    // The preview choices + 1 into the open database, the storage settings
    // and the image store.
    void applyPreviewChoice(const NewFileChoice &choice);

    // ---- Localization ---------------------------------------------------------

    // Whether localization is offered: the database is not empty and the
    // interface language is neither empty nor "English".
    bool canLocalize() const;
    // Translates every field title and value list entry into the interface
    // language, and the text of every Category and Fixed Category value of
    // every item; sets "localized" to "true".
    void localize();

    // ---- Password and backup -------------------------------------------------

    PasswordResult changePassword(const QString &oldPassword, const QString &newPassword,
                                  const QString &repeatPassword);
    // A manual backup of the open database into the folder; an empty folder
    // does nothing. False when nothing was done.
    bool manualBackup(const QString &folder);

private:
    void storeViewState();
    void reportError(const QString &text) const;
    bool readAccessMode(const QString &path, CDataFile::sDBFile &header) const;

    CDataFile *m_db;
    CAppSettings *m_settings;
    CStorage *m_storage;
    CStorageSettings *m_storageSettings;
    std::function<ViewState()> m_viewState;
    PasswordQuestion m_askPassword;
    std::function<void()> m_saveCommand;
    QString m_loadedPath;
    QSet<QString> m_verified;
    QByteArray m_templateBuffer;
    QList<TemplateFile> m_templateFiles;
    bool m_templateUnlocked = false;
    PictureCopier m_copyPicture;
    std::thread m_pictureCopy;
};
