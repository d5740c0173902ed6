#pragma once

#include "cparsertools.h"
#include "dialoghostwindow.h"

#include <QPoint>
#include <QString>
#include <QStringList>

class AweasomeComboBox;
class AweasomeListWidget;
class AweasomePushButton;
class CAppSettings;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QTimer;
class QToolButton;
class Script;

// The add-from-web window's content: a title and a code box polled while
// the user types, a list of the catalogue's hits with thumbnails, Auto-Add
// (fetch the chosen hit and build a record through the stored field
// mapping) and Manual (a record of the typed texts only). The caller reads
// newRecord and resultCode() after the window closed.
class CAddDlg : public CParserTools
{
    Q_OBJECT

public:
    // The poll of the two boxes, and the unchanged ticks a search waits for.
    static constexpr int PollIntervalMs = 200;
    static constexpr int StableTicksToSearch = 4;
    // Beyond the longest the host may take for a detail fetch, before the
    // window gives it up.
    static constexpr int kFetchSlackMs = 1000;
    // Tests shorten the poll.
    static int pollIntervalMs;

    CAddDlg(CDataFile *data, CAppSettings *settings, QWidget *parent);
    ~CAddDlg() override;

    // -1 nothing chosen, 0 manual entry, 1 a record built from a fetched hit.
    int resultCode() const { return m_resultCode; }
    Script *scriptHost() const { return m_host; }

    void loadScripts();
    void initStyle();
    void updateAweasomeButtonsBackgroundColor();
    void enableUI();
    void disableUI();
    void checkOnCurenParser(const QString &title, const QString &code);

    // The controls, for the window's owner and tests.
    QLineEdit *titleBox() const { return m_titleBox; }
    QLineEdit *codeBox() const { return m_codeBox; }
    AweasomePushButton *titleClearButton() const { return m_titleClear; }
    AweasomePushButton *codeClearButton() const { return m_codeClear; }
    AweasomeListWidget *resultList() const { return m_list; }
    AweasomePushButton *autoAddButton() const { return m_autoAdd; }
    AweasomePushButton *manualButton() const { return m_manual; }
    AweasomeComboBox *sourceList() const { return m_source; }
    AweasomeComboBox *localisationList() const { return m_localisation; }
    QToolButton *settingsButton() const { return m_settingsButton; }
    bool isPolling() const { return m_pollTimer >= 0; }

signals:
    void signalNextStep();

public slots:
    void autoAddButtonClicked();
    void autoManualButtonClicked();
    void OnAdd();
    void OnAdd(bool automatic);
    void OnManual();
    void OnItemDoubleClicked(QListWidgetItem *item);
    void searchResult(const QStringList &images, const QStringList &names, const QStringList &ids);
    void statusMes(const QString &message);
    void finish(bool b);
    void getFields(const QString &str);
    void getFields();
    void slotParserSel(const QString &sIndex, const QString &item);
    void slotParserSave(int id);
    void slotOpenParserSet();
    void OnExit();
    void OnHide();

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startPoll();
    void stopPoll();
    void showSingleLine(const QString &text);
    void clearResults();
    bool rowIsHit(int row) const;
    void closeHost();
    // The detail fetch did not end in time, or ended failed.
    void fetchFailed();
    QString selection();

    CAppSettings *m_settings;
    Script *m_host = nullptr;
    int m_resultCode = -1;
    int m_pollTimer = -1;
    QString m_seenTitle, m_seenCode;
    int m_stableTicks = 0;
    QString m_searchedTitle, m_searchedCode;
    bool m_ready = true;
    bool m_searchChanged = false;
    bool m_filling = false;
    bool m_actionPending = false;
    bool m_manualPending = false;
    QString m_windowTitle;
    bool m_dragging = false;
    QPoint m_pressPoint;
    // The typed texts of the last search, carried into the record.
    QString m_inputTitle, m_inputCode;
    bool m_fetching = false;
    QTimer *m_fetchTimer = nullptr;
    bool m_listsConnected = false;

    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_titleBox = nullptr;
    AweasomePushButton *m_titleClear = nullptr;
    QLabel *m_codeLabel = nullptr;
    QLineEdit *m_codeBox = nullptr;
    AweasomePushButton *m_codeClear = nullptr;
    AweasomeListWidget *m_list = nullptr;
    AweasomePushButton *m_autoAdd = nullptr;
    AweasomePushButton *m_manual = nullptr;
    QLabel *m_sourceLabel = nullptr;
    QLabel *m_localisationLabel = nullptr;
    AweasomeComboBox *m_source = nullptr;
    AweasomeComboBox *m_localisation = nullptr;
    QToolButton *m_settingsButton = nullptr;
    // Result lists: hit ids, thumbnail addresses, names.
    QStringList m_ids, m_images, m_names;
};

// The host window of the add-from-web content.
class CAddDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CAddDlgWin(CDataFile *data, CAppSettings *settings, QWidget *parent);
    CAddDlg *mainWidget = nullptr;
};

// The add-from-web command: the window built on the open database and the
// settings, run modally over owner; the record built (the caller owns it;
// null for none) and the result code in *result (-1 when nothing was chosen).
namespace AddFromWeb {
CDataFile::slinedata *run(CDataFile *data, CAppSettings *settings, QWidget *owner, int *result);
}
