#pragma once

#include "cparsertools.h"
#include "dialoghostwindow.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomePushButton;
class CAppSettings;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class Script;

// The Colnect window's content: a virerezuz's collection (or wish list)
// imported as new records (mode 0), or the database synchronised with it
// (mode 1): records whose catalogue link is no longer online are deleted and
// online items no record links to are fetched and appended. Records are
// recognised by the field the mapping's "Links" output feeds.
class CGetMyCollectionDlg : public CParserTools
{
    Q_OBJECT

public:
    enum Mode { ImportMode = 0, SyncMode = 1 };

    CGetMyCollectionDlg(CDataFile *data, int mode, QWidget *parent);
    ~CGetMyCollectionDlg() override;

    // 0 nothing reported, 1 the host reported the end of the run, -1 the
    // window was closed after that.
    int successFlag() const { return m_success; }
    // Whether a run appended or removed records.
    bool changedRecords() const { return m_changedRecords; }
    int mode() const { return m_mode; }
    int linksField() const { return m_linksField; }
    Script *scriptHost() const { return m_host; }

    void disableControls();
    void enableControls();

    // The online ids still to fetch: in a sync, and in an import of only new
    // items with a links field, the ids no record links to (a sync also
    // deletes the records whose catalogue item is no longer online); else
    // ids unchanged. Each record's key is computed once.
    QStringList onlineItemsToFetch(const QStringList &ids);
    // Uses the field at index as the links field (a caller that checked the
    // mapping itself: onStart does).
    void setLinksField(int index) { m_linksField = index; }

    // The controls, for tests.
    QLabel *progressText() const { return m_progressText; }
    QProgressBar *progressBar() const { return m_progress; }
    QLineEdit *loginBox() const { return m_login; }
    AweasomeComboBox *categoryList() const { return m_category; }
    AweasomeComboBox *localisationList() const { return m_localisation; }
    AweasomeCheckBox *onlyNewBox() const { return m_onlyNewBox; }
    AweasomeCheckBox *wishListBox() const { return m_wishList; }
    AweasomePushButton *settingsButton() const { return m_settingsButton; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *abortButton() const { return m_abort; }

public slots:
    void slotOpenParserSet();
    void onStart();
    void onAbort();
    void slotSetOnlyNew(bool on);
    void slotParserSelLang(int);
    void checkLinks(const QStringList &ids);
    void finishDetailSearch(bool b);
    void getFields();
    void progressSync(double value, const QString &text);
    void messageSuccessful(const QString &text);
    void error(const QString &text);
    void setDecimaPlaces(int places);

private:
    void loadScripts();
    void slotParserSel(const QString &language);
    void initStyle();
    // The text of the record's value of the links field's own type; null
    // when there is none. The links field is set.
    const QString *ownLinksText(const CDataFile::slinedata *record) const;
    // The links value of a record, a view into the record; ownText is
    // ownLinksText(record) (null when the links field is not set).
    QStringView linksView(const CDataFile::slinedata *record, const QString *ownText) const;
    // Appends the built record at the end of the record list (or frees it,
    // and the pictures stored for it from id firstPicture on, while the
    // database's formulas run: CDataFile::recordsMayChange, or the list's
    // own refusal).
    void appendRecord(int firstPicture);
    // Frees the records at positions (ascending) and closes the list up;
    // nothing while the database's formulas run.
    void removeRecords(const QVector<int> &positions);
    // An empty table of stored links with room for records.
    void resetStoredLinks(int records);
    // Notes record's String links value, of the given hash, unless a record
    // of the same value is noted.
    void noteStoredLink(uint hash, const CDataFile::slinedata *record);
    QStringView stringLinkOf(const CDataFile::slinedata *record) const;
    void makeStoredLinks();
    // Whether a record holds link as its String links value.
    bool linkIsStored(const QString &link);

    int m_mode;
    Script *m_host = nullptr;
    CAppSettings *m_settings = nullptr;
    int m_success = 0;
    int m_linksField = -1;
    bool m_onlyNew = true;
    int m_decimalPlaces = 1;
    bool m_changedRecords = false;
    // The records' String links values, for the skip test of fetched items:
    // an open-addressed table of (hash, record) made once per run by the
    // filter, and the links of the records the run appended.
    struct StoredLink
    {
        uint hash = 0;
        int record = -1; // in m_storedRecords; -1 for an empty place
    };
    QVector<StoredLink> m_storedLinks;
    QVector<const CDataFile::slinedata *> m_storedRecords;
    uint m_storedMask = 0;
    QSet<QString> m_appendedLinks;
    bool m_storedLinksMade = false;

    QLabel *m_progressText = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_loginLabel = nullptr;
    QLabel *m_categoryLabel = nullptr;
    QLabel *m_localisationLabel = nullptr;
    QLineEdit *m_login = nullptr;
    AweasomeComboBox *m_category = nullptr;
    AweasomeComboBox *m_localisation = nullptr;
    AweasomeCheckBox *m_onlyNewBox = nullptr;
    AweasomeCheckBox *m_wishList = nullptr;
    AweasomePushButton *m_settingsButton = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_abort = nullptr;
};

class CGetMyCollectionDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CGetMyCollectionDlgWin(CDataFile *data, int mode, QWidget *parent);
    CGetMyCollectionDlg *mainWidget = nullptr;
};

// The workspace's Colnect commands.
namespace ColnectCommands {

struct Context
{
    CDataFile *data = nullptr;
    QWidget *owner = nullptr;
    std::function<void()> pauseAutosave;
    std::function<void()> resumeAutosave;
    // The workspace's refresh of every view of the records.
    std::function<void()> refreshAll;
};

// Import (sync false) or sync: the sync asks first; autosave is paused while
// the window runs; the views are refreshed when the host reported the end
// or the run changed the record list.
void run(const Context &context, bool sync);

} // namespace ColnectCommands
