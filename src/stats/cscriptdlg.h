#pragma once

#include "cdatafile.h"

#include <QPoint>
#include <QString>
#include <QTime>
#include <QVector>
#include <QWidget>

#include <functional>

class AweasomeListWidget;
class AweasomePlainTextEdit;
class CAppSettings;
class CInterfaceScriptDB;
class CSDLItem;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPushButton;

// The script editor of a statistics data set: the formula (kind 13) or
// script (kind 14) text of a data-set item, with lists of fields and
// functions to insert, and for a script a "Run" button and a console that
// prints what a run gives. OK stores the text as typed in the item; Cancel
// and the close button leave the item as it was.
class CScriptDlg : public QWidget
{
    Q_OBJECT

public:
    CScriptDlg(CDataFile *dataFile, CAppSettings *settings, CSDLItem *item, QWidget *parent);

    void updateFieldsList(const QVector<CDataFile::sdtype> &fields);

    // The opener's read-only line that shows the script (the Statistic
    // Manager's Script line); OK writes the text there too. Not owned.
    void setScriptLine(QLineEdit *line) { m_scriptLine = line; }
    // A check run at OK on the text: a non-empty answer is shown in an
    // information box and keeps the dialog open, the item unchanged.
    void setCheck(std::function<QString(const QString &text)> check) { m_check = std::move(check); }

    AweasomePlainTextEdit *editor() const { return m_editor; }
    AweasomePlainTextEdit *console() const { return m_console; }
    AweasomeListWidget *fieldsList() const { return m_fields; }
    AweasomeListWidget *functionsList() const { return m_functions; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *runButton() const { return m_run; }

    // The clock of the console lines, and the time limit of a run; tests
    // put their own in.
    static std::function<QTime()> clock;
    static int runTimeoutMs;

public slots:
    void OnOk();
    void OnExit();
    void OnClear();
    void OnItemDoubleClicked(QListWidgetItem *row);
    void OnOpsDoubleClicked(QListWidgetItem *row);
    void slotRunScript();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isScript() const;
    void initStyle();
    void placeControls();
    void closeHost();

    QString m_title;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    AweasomeListWidget *m_fields = nullptr;
    AweasomeListWidget *m_functions = nullptr;
    AweasomePlainTextEdit *m_editor = nullptr;
    AweasomePlainTextEdit *m_console = nullptr;
    QLabel *m_topLabel = nullptr;
    QLabel *m_fieldsLabel = nullptr;
    QLabel *m_functionsLabel = nullptr;
    QLabel *m_consoleLabel = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_run = nullptr;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_dataFile = nullptr;
    // Runs the script of Run, each time in a fresh engine (child).
    CInterfaceScriptDB *m_scriptDb = nullptr;
    CSDLItem *m_item = nullptr;
    bool m_dragging = false;
    QPoint m_pressPos;
    QLineEdit *m_scriptLine = nullptr;
    std::function<QString(const QString &)> m_check;
};
