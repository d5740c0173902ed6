#pragma once

#include "dialoghostwindow.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class AweasomeListWidget;
class AweasomePushButton;
class CAppSettings;
class CDataFile;
class CDataGrid;
class CREPage;
class QLabel;
class QPushButton;
class ReportPrompts;

// The report manager "Choose Report": the report files of the open
// database's folder with their previews, and the commands to design, print,
// write to PDF, import, copy and delete them.
class CCustomReport : public QWidget
{
    Q_OBJECT

public:
    // One listed report file.
    struct sDBFile
    {
        QString name; // from the file's header
        QString path; // the full path
        QImage preview; // the header's preview, or "noimage.png"
    };

    CCustomReport(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    ~CCustomReport() override;

    // The questions and boxes (not owned); null gives the program's own.
    void setPrompts(ReportPrompts *prompts);
    ReportPrompts *prompts() const { return m_prompts; }

    // The folder of the listed reports (ending with "/"); empty without an
    // open database.
    QString reportFolder() const;
    // The first free name "report" + N + ".knr" in the report folder.
    QString freeReportPath() const;

    void loadDBPreviews();
    // Reads the header of the file at path into entry; false when the file is
    // not listed (unreadable, another format, a newer version, damaged).
    bool loadDBPreview(const QString &path, sDBFile &entry) const;
    void updateList();
    void updateStatus();
    // Selects the row of the entry with this path; no change when none has it.
    void setCurentToPath(const QString &path);

    // Prints the current report (mode 0 on a printer, 1 to a PDF file) for
    // the records: from the grid when one is set, otherwise m_records.
    void printReport(int mode);
    // Whether a page shows record data (a data field, a record image or a
    // barcode).
    static bool preparePrintReportBlock(CREPage *page);

    QList<sDBFile> m_files;
    QPushButton *m_pOk = nullptr;
    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    AweasomeListWidget *m_pList = nullptr;
    QLabel *m_pPreview = nullptr;
    AweasomePushButton *m_pPrint = nullptr;
    AweasomePushButton *m_pPDF = nullptr;
    AweasomePushButton *m_pEdit = nullptr;
    AweasomePushButton *m_pNew = nullptr;
    AweasomePushButton *m_pCopy = nullptr;
    AweasomePushButton *m_pDelete = nullptr;
    AweasomePushButton *m_pAdd = nullptr;
    // Record positions in print order; used when no grid is set.
    QVector<int> m_records;
    // The record grid the records are taken from at every print; may be null.
    CDataGrid *m_pGrid = nullptr;
    int m_nRow = 0;
    bool m_bStop = false;

public slots:
    void OnItemChanged();
    void OnNew();
    void OnEdit();
    void OnAdd();
    void OnCopy();
    void OnDelete();
    void OnPrint();
    void OnPDF();
    void OnOk();
    void onStopReport();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const sDBFile *currentEntry() const;
    AweasomePushButton *commandButton(int glyph, const QColor &iconColour, const QString &text,
                                      const QRect &geometry, void (CCustomReport::*slot)());
    bool copyIntoFolder(const QString &source);
    bool takeGridRecords();
    void runDesigner(const QString &fileName, bool load, const QString &name, const QSizeF &size);

    std::unique_ptr<ReportPrompts> m_ownPrompts;
    ReportPrompts *m_prompts = nullptr;
};

// The manager's window: a frameless modal dialog holding one CCustomReport.
class CCustomReportWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CCustomReportWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    CCustomReport *content() const { return m_pCustomReport; }

    CCustomReport *m_pCustomReport = nullptr;
};
