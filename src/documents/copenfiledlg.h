#pragma once

#include "dbmanagerlogic.h"
#include "dbpreviewpass.h"
#include "sdbfileext.h"

#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

class AweasomeLabel;
class CAppSettings;
class CDataFile;
class CEListWidget;
class QLabel;
class QListWidgetItem;
class ScrollArea;

// The database manager start page: one card per remembered database with its
// name, preview, item count and size, and a dark band along the bottom with
// the details of the selected database. Its commands leave a result for the
// workspace (resultCode, chosenPath) and close the host window.
//
// The cards are filled by a loading pass. The remembered list is copied on
// the GUI thread, the headers and sizes are read on the global thread pool
// (no widget, no settings there), and the reads are put on their cards on
// the GUI thread as they arrive. A newer pass drops an older one, so passes
// never mix, and the GUI thread never waits for a reader.
class COpenFileDlg : public QWidget
{
    Q_OBJECT

public:
    COpenFileDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    ~COpenFileDlg() override;

    enum Result { ResultNone = -1, ResultNew = 1, ResultOpen = 2 };
    // Set to -1 by the caller before each run.
    int resultCode = ResultNone;
    QString chosenPath;

    // Shortens a text to a width in pixels in the font (see cutToLength).
    static QString cutToLength(const QString &text, int maxWidth, const QFont &font);

    // The loading pass. It reads in the background and fills the cards as
    // the headers arrive; a pass started here supersedes one that is still
    // reading. The first argument gives the list the keyboard focus at the
    // end; the second has no effect.
    void loadDBPreviews(bool focus, bool unused);

    bool getPreviewsPreloaded() const { return previewsPreloaded; }
    void setPreviewsPreloaded(bool value) { previewsPreloaded = value; }
    bool getShowColIconAfterLoadPreview() const { return showColIconAfterLoadPreview; }
    void setShowColIconAfterLoadPreview(bool value) { showColIconAfterLoadPreview = value; }
    bool getIsMousePressed() const { return isMousePressed; }
    void setIsMousePressed(bool value) { isMousePressed = value; }
    // A loading pass is reading headers.
    bool isLoading() const { return m_passRunning; }
    // The entries of the cards, in card order.
    const QList<sDBFileExt> &getEntries() const { return entries; }
    int getSelectedRow() const { return selectedRow; }
    QString getSelectedPath() const { return selectedPath; }
    QString getLastModifiedText() const { return lastModifiedText; }
    int getLastOpenedRow() const { return lastOpenedRow; }
    CEListWidget *listWidget() const { return list; }

public slots:
    void OnOpen();
    void OnThumbItemDoubleClicked(QListWidgetItem *item);
    void openSelectedDB();
    void OnNew();
    void OnDelete();
    void OnBrowse();
    void manualBackupNow();
    void OnBckManager();
    void onHelp();
    void OnMoved();
    void OnSelected();
    void onSelectItem();
    void setIsMousePressedTrue();
    void setIsMousePressedFalse();
    void setIsMousePressedFalse(bool needRepaint);
    void selectedRowChangedDown(int row);
    void selectedRowChangedUp(int row);
    void resize(const QSize &size);
    void resize(int w, int h);
    void resize();
    void loadDBPreviews();

    // Starts a background pass unless one is still reading.
    void preloadDBPreviews();
    void preloadDBPreviews(QEvent *event);
    void showColIcon();
    void showColIcon(bool show);
    void repaintColicon();
    void placeWaitLoadIcon();
    void mouseMove();

signals:
    void needShowColicon();
    void needRepaintColicon();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initStyle();
    void buildWaitIndicator();
    void startPass(bool supersede);
    // Puts the reads that arrived on their cards; ends the pass once all
    // are in. Run by the pass timer on the GUI thread.
    void takeReads();
    void applyRead(int index, const DbManagerLogic::PreviewRead &read);
    void dropCard(int index);
    void finishPass();
    // Drops the running pass; its reads are no longer applied.
    void stopPasses();
    // Puts every role of entry index on the list row index.
    void fillRow(QListWidgetItem *item, int index);
    QString displayText(const sDBFileExt &entry) const;
    void closeHost();
    void refreshRows();
    void relayout();
    bool currentEntryValid(int *row) const;
    QString defaultPreviewPath() const;
    void paintDetails(class QPainter &painter, QFont &bandFont, int W, int H);

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;

    QList<sDBFileExt> entries;
    QVector<QPair<QListWidgetItem *, QString>> rowTable;
    int selectedRow = -1;
    QString selectedPath;
    QString lastModifiedText;
    int pressedRow = -1;
    int lastOpenedRow = -1;
    bool isMousePressed = false;
    bool listFilled = false;
    bool previewsPreloaded = false;
    bool showColIconAfterLoadPreview = true;
    QFont pageFont;

    // Loading passes.
    // The running pass (null when none) and its number: a newer pass makes
    // whatever an older one still reads stale.
    std::shared_ptr<DbManagerLogic::PreviewPass> m_pass;
    quint64 m_generation = 0;
    QTimer m_passTimer;
    bool m_passRunning = false;
    bool m_firstResultShown = false;
    bool m_focusAtEnd = false;
    QImage m_defaultPreview;

    // Band and hover state.
    QString pathLinkText;
    bool linkHover = false;
    QCursor m_rememberedCursor;
    bool iconHover = false;
    QString sizeCachePath;
    QString sizeCacheText;
    QFontMetrics m_hoverMetrics;

    CEListWidget *list = nullptr;
    ScrollArea *scrollArea = nullptr;
    QWidget *container = nullptr;
    QWidget *leftStrip = nullptr;
    AweasomeLabel *spinner = nullptr;
    QLabel *waitLabel = nullptr;
    QTimer hoverTimer;
};
