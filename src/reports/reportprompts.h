#pragma once

#include <QString>

#include <memory>

class CAppSettings;
class ProgressSink;
class QPrinter;
class QUrl;
class QWidget;

// The questions, boxes and outside programs of the report commands: the
// print choice, the page settings on a printer, file and folder questions,
// the system print dialog, messages, and opening a produced file with the
// desktop. The program uses DialogReportPrompts; tests install a scripted
// one that answers and records.
class ReportPrompts
{
public:
    virtual ~ReportPrompts() = default;

    // The print choice over a grid with a selection.
    enum PrintChoice { PrintSelected = 0, PrintVisible = -1, PrintClosed = -2 };
    virtual int askPrintChoice(QWidget *parent) = 0;
    // The page-settings box on printer: true when confirmed, after the
    // edited margins were stored in the settings and the orientation set
    // on the printer; false changes neither.
    virtual bool askPageSettings(const QString &title, QPrinter *printer, QWidget *parent) = 0;
    // The system print dialog on printer; true when accepted.
    virtual bool runPrintDialog(const QString &title, QPrinter *printer, QWidget *parent) = 0;
    // A file to write; empty when cancelled.
    virtual QString askSaveFile(const QString &title, const QString &folder, const QString &filter,
                                QWidget *parent)
        = 0;
    // An existing file to read; empty when cancelled.
    virtual QString askOpenFile(const QString &title, const QString &folder, const QString &filter,
                                QWidget *parent)
        = 0;
    // An existing folder; empty when cancelled.
    virtual QString askFolder(const QString &title, const QString &folder, QWidget *parent) = 0;
    // A yes/no question; true only for yes.
    virtual bool askYesNo(const QString &title, const QString &text, QWidget *parent) = 0;
    // A message with one button.
    virtual void showMessage(const QString &title, const QString &text, QWidget *parent) = 0;
    // Opens a produced file with the desktop's default application.
    virtual void openWithDesktop(const QUrl &url) = 0;
    // The report progress box, shown over parent between begin() and end().
    // Owned by the prompts.
    virtual ProgressSink *progress(QWidget *parent) = 0;
};

// The program's prompts: the message boxes of the widget set, the file
// dialogs, the system print dialog, the desktop services and the report
// progress box.
class DialogReportPrompts : public ReportPrompts
{
public:
    explicit DialogReportPrompts(CAppSettings *settings);
    ~DialogReportPrompts() override;

    int askPrintChoice(QWidget *parent) override;
    bool askPageSettings(const QString &title, QPrinter *printer, QWidget *parent) override;
    bool runPrintDialog(const QString &title, QPrinter *printer, QWidget *parent) override;
    QString askSaveFile(const QString &title, const QString &folder, const QString &filter,
                        QWidget *parent) override;
    QString askOpenFile(const QString &title, const QString &folder, const QString &filter,
                        QWidget *parent) override;
    QString askFolder(const QString &title, const QString &folder, QWidget *parent) override;
    bool askYesNo(const QString &title, const QString &text, QWidget *parent) override;
    void showMessage(const QString &title, const QString &text, QWidget *parent) override;
    void openWithDesktop(const QUrl &url) override;
    ProgressSink *progress(QWidget *parent) override;

private:
    CAppSettings *m_settings;
    class ReportProgressBox *m_progress = nullptr;
};

// The prompts a report command uses: given ones, or else the program's own
// dialogs, made once into own and kept there.
ReportPrompts *promptsOrDialogs(ReportPrompts *given, std::unique_ptr<ReportPrompts> &own,
                                CAppSettings *settings);
