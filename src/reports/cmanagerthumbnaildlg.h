#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "dialoghostwindow.h"

class AweasomeListWidget;
class CAppSettings;
class CDataFile;
class CReportCreatorWin;
class QLabelPainter;
class QPushButton;
class QToolButton;
class ReportPrompts;

// The cards manager: the stored card designs of the database with their
// previews. Its static members list the designs and render one for a record,
// for the manager's and the quick creator's previews and the card chooser.
class CManagerThumbnailDlg : public QWidget
{
    Q_OBJECT

public:
    // One listed card design.
    struct sDBFile
    {
        QString name;
        QString path; // always empty for cards
        QImage preview; // the stored preview, or "noimage.png"
        // The design's position in the database's card list: designs that do
        // not read are not listed, so this is not always the row.
        int cardIndex = -1;
    };

    CManagerThumbnailDlg(CDataFile *data, CAppSettings *settings, QWidget *parent);
    ~CManagerThumbnailDlg() override;

    // The questions (not owned); null gives the program's own.
    void setPrompts(ReportPrompts *prompts);
    // Runs the quick cards creator for "New"; gives true when it saved a
    // card. The program's creator unless set (tests answer it).
    std::function<bool(CManagerThumbnailDlg *)> runQuickCreator;

    // The stored designs that read, in card-index order.
    static QList<sDBFile> getThimbSet(CDataFile *data);
    // Reads the header of one stored design into entry (its card index is
    // left as it is); false for another format, a newer version or a damaged
    // header. A preview that does not read, or is beyond the picture limits,
    // counts as none.
    static bool loadDBPreview(const QByteArray &bytes, sDBFile &entry, CAppSettings *settings);
    // The design held by dlg rendered for the record at position id: an
    // image of int(w / 1.334 x zoom) x int(h / 1.334 x zoom), zoom being
    // scale, doubled unless renderBigFont; search hits marked when
    // isSelField. A 10 x 10 white image when nothing is drawn (no page, or
    // a position past the records).
    static QImage slotPrintReport(int id, CDataFile *dat, CReportCreatorWin *dlg,
                                  double scale = 1.0, bool isSelField = false,
                                  bool renderBigFont = false);

    // After a design was deleted at cardIndex: the chosen card (entry 0 of
    // the card settings) follows it, -1 when it was the deleted one; the
    // zoom slot of the card (entry 1, "[,]"-joined, slot cardIndex + 1) goes.
    static void forgetDeletedCard(QStringList &cardSettings, int cardIndex);

    // The card index of the current row; -1 without one.
    int currentCardIndex() const;

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    QPushButton *m_pOk = nullptr;
    QToolButton *m_pNew = nullptr;
    QToolButton *m_pEdit = nullptr;
    QToolButton *m_pDelete = nullptr;
    AweasomeListWidget *m_pList = nullptr;
    QLabelPainter *m_pPreview = nullptr;
    QList<sDBFile> m_list;
    int m_nResult = -1;
    bool m_bModified = false;

public slots:
    void OnOk();
    void OnCancel();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnItemChanged();
    void OnUpdateSettingList();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeControls();
    void selectRow(int row);
    QToolButton *toolButton(const QString &text, const QString &icon,
                            void (CManagerThumbnailDlg::*slot)());

    std::unique_ptr<ReportPrompts> m_ownPrompts;
    ReportPrompts *m_prompts = nullptr;
};

// The window of the cards manager: a dialog with a title bar holding only a
// close button.
class CCManagerThumbnailDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CCManagerThumbnailDlgWin(CDataFile *data, CAppSettings *settings, QWidget *parent);
    CManagerThumbnailDlg *content() const { return m_pContent; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CManagerThumbnailDlg *m_pContent = nullptr;
};
