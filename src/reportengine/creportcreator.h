#pragma once

#include "dialoghostwindow.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSizeF>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class AweasomeTreeWidget;
class CAppSettings;
class CDataFile;
class CILItem;
class CPropertiesWidget;
class CPWItem;
class CREPage;
class CREPageItem;
class CReportCreator;
class CReportPE;
class CReportPEPages;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidgetItem;

// The three panels of the designer; each reports its resizes.
class CReportCreatorW1 : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void updateWidgetGeometry();

protected:
    void resizeEvent(QResizeEvent *) override { emit updateWidgetGeometry(); }
};

class CReportCreatorW2 : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void updateWidgetGeometry();

protected:
    void resizeEvent(QResizeEvent *) override { emit updateWidgetGeometry(); }
};

class CReportCreatorW3 : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
signals:
    void updateWidgetGeometry();

protected:
    void resizeEvent(QResizeEvent *) override { emit updateWidgetGeometry(); }
};

// The window of the report and card designer. Escape, Return and Enter do
// nothing; its close button asks to save unsaved changes like Close.
class CReportCreatorWin : public DialogHostWindow
{
    Q_OBJECT

public:
    // mode 0 designs a report, 1 a card.
    CReportCreatorWin(CDataFile *df, CAppSettings *settings, QWidget *parent, int mode);

    CReportCreator *content() const { return m_pReportCreator; }
    CReportCreator *m_pReportCreator = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

// The designer: the canvas with its toolbar, the field tree, the property
// grid and, for reports, the page and block lists. Built and never shown it
// serves as the holder of a document that its owner loads and draws.
class CReportCreator : public QWidget
{
    Q_OBJECT

public:
    enum Mode { ReportMode = 0, CardMode = 1 };

    CReportCreator(CDataFile *df, CAppSettings *settings, QWidget *parent, int mode);

    // Prepares the lists and command states for the document set up by the
    // caller.
    void init();
    void updateStates();
    void applyItems() { }
    void updateFields() { }
    void updateFieldsSel() { }

    // True when Close has to ask: nothing saved yet, or the document differs
    // from what was last saved.
    bool hasUnsavedChanges() const;
    // The document as it stands was read from its file or card: Close asks
    // only once it differs.
    void documentLoaded();
    // Asks to save unsaved changes and saves on Yes; the window may then
    // close whatever the answer and the save's outcome.
    void askToSaveChanges();

    // The page and block lists.
    void updatePagesList();
    void setPageOrderFromPagesList();
    void setBlockOrderFromBlocksList();
    // Re-binds a data item by the choice of the given row; sets *changed
    // when its field ID changed.
    void itemConverter(CREPageItem *item, CPropertiesWidget *grid, int row, bool *changed);

    // The chooser of "Image" in the field tree: returns a path or nothing.
    static std::function<QString(QWidget *parent)> chooseImageFile;
    // Runs after the new report file has been written beside the old one and
    // before it replaces it; false stops the save there, as a failure would.
    static std::function<bool(const QString &tempPath)> beforeReportReplace;
    static void restoreHooks();

    int m_mode = ReportMode;
    QColor m_bgColor = QColor(255, 255, 255);
    QImage m_bgImage;
    quint8 m_bgMode = 0xFF;
    int m_cardIndex = -1;
    int m_unsaved = -1;
    CDataFile *m_dataFile = nullptr;
    CAppSettings *m_settings = nullptr;
    QPushButton *m_pSaveButton = nullptr;
    QPushButton *m_pCloseButton = nullptr;
    QPushButton *m_pZoomNormal = nullptr;
    QPushButton *m_pZoomIn = nullptr;
    QPushButton *m_pZoomOut = nullptr;
    QPushButton *m_pGrid = nullptr;
    QPushButton *m_pSnap = nullptr;
    QPushButton *m_pBoundaries = nullptr;
    QPushButton *m_pProperties = nullptr;
    QPushButton *m_pDelete = nullptr;
    QPushButton *m_pBringFront = nullptr;
    QPushButton *m_pSendBack = nullptr;
    QSplitter *m_pSplitter = nullptr;
    CReportCreatorW1 *m_pLeftPanel = nullptr;
    CReportCreatorW2 *m_pMiddlePanel = nullptr;
    CReportCreatorW3 *m_pRightPanel = nullptr;
    AweasomeTreeWidget *m_pFieldTree = nullptr;
    QLabel *m_pFieldsLabel = nullptr;
    QLabel *m_pPropertiesLabel = nullptr;
    CReportPE *m_pReportPE = nullptr;
    CPropertiesWidget *m_pProperties_ = nullptr;
    CReportPEPages *m_pPages = nullptr;
    QList<QTreeWidgetItem *> m_treeItems;
    QStringList m_barcodeFields;
    QStringList m_dataFields;
    bool m_altDown = false;
    // Set while Close ends the window, which has asked already.
    bool m_closing = false;

public slots:
    void OnCancel();
    void OnOk();
    void OnProperties();
    void slotOnBackground();
    void OnDelete();
    void OnAddField(QPoint pos);
    void OnBlockItemDropped(CILItem *item, QPoint pos);
    void OnPageSelectionChanged();
    void OnPropertyChanged();
    void OnUpdateWidgetGeometry();
    void OnAddBlock();
    void OnDelBlock();
    void OnBlockProp();
    void OnAddPage();
    void OnDelPage();
    void OnPageProp();
    void OnListDrop();
    void OnBlockDrop();
    void OnPageSelected(CILItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildPanels();
    void buildToolbar();
    QPushButton *toolButton(const char *icon, const QString &tooltip);
    void buildFieldTree();
    void connectAll();
    void styleWidgets();
    void placeWindow();
    void addFieldItem(int fieldIndex, const QPoint &pos, int fontSize);
    void addVariable(int v, const QPoint &pos, int fontSize);
    void addObject(int v, const QPoint &pos, int fontSize);
    QList<CREPage *> *pageList() const;
    bool confirmDelete();
    bool runBlockSizeDialog(CREPage *page, bool withSequence, bool fill);
    QVector<CPWItem *> rowsFor(CREPageItem *item);
    void renumberBlocks();
    void moveBlock(CREPageItem *item, int position);
    QString fieldTitle(const QString &id) const;
    QByteArray documentBytes() const;
    bool saveReportFile(const QByteArray &bytes);
    void closeHost();

    // The bytes of the document as last saved; empty before the first Save.
    QByteArray m_savedBytes;
    // What the last size dialog of a page or block gave.
    QString m_dialogTitle;
    QSizeF m_dialogSize;
    int m_dialogSequence = 0;
    // A rebuild of the grid is queued.
    bool m_rebuildQueued = false;
};
