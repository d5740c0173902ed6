#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The questions, messages and progress that the lower layers (settings,
// database) need from the user. The layers below the widget set only know
// these interfaces; the widget layer installs the real dialogs on the settings
// object at start-up, and tests install scripted ones that answer and record.

// A long operation's progress. Implementations show a modal progress box.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;

    virtual void begin(const QString &label, int minimum, int maximum) = 0;
    // Like begin, for work during which the window's input is held back
    // rather than refused (a pass of formulas serves the window's events but
    // not its input, which is carried out when the work is done): the box
    // blocks no window, and a value given to it shows when the work next
    // serves the window's events, serving none itself.
    virtual void beginBeside(const QString &label, int minimum, int maximum)
    {
        begin(label, minimum, maximum);
    }
    virtual void setLabelText(const QString &label) = 0;
    virtual void setValue(double value) = 0;
    virtual void hideCancelButton() = 0;
    // True once the user has asked to stop; long operations check it after
    // each step.
    virtual bool wasCanceled() const = 0;
    virtual void end() = 0;
};

// Messages and questions. Results follow the message-box convention: the
// integer code of the choice made.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    // An information box with a single OK button.
    virtual int showInfoMessageBox(const QString &title, const QString &text) = 0;
    // Asks for an existing folder; an empty string when the user cancels.
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
    // The progress box that long operations report to.
    virtual ProgressSink *progress() = 0;
    // The database file at path is missing, but copy (left by an interrupted
    // save or restore, last written at written) reads whole. True to put the
    // copy in its place and open it. The default declines and changes nothing.
    virtual bool offerRecoveredDatabase(const QString &path, const QString &copy,
                                        const QDateTime &written);
    // An import names pictures outside folder, the folder of the file being
    // imported (paths lists them all). True to read those pictures too; asked
    // once per import. The default declines: only pictures inside the folder
    // are read.
    virtual bool confirmOutsideImages(const QString &folder, const QStringList &paths);
    // A yes/no question: true only when the user says yes. The default
    // declines, so with nobody to ask nothing happens.
    virtual bool confirm(const QString &title, const QString &text);
};

// The fallback used until the widget layer installs its own: it logs every
// message, answers every question with "cancel" and shows no progress.
class SilentProgress : public ProgressSink
{
public:
    void begin(const QString &, int, int) override {}
    void setLabelText(const QString &) override {}
    void setValue(double) override {}
    void hideCancelButton() override {}
    bool wasCanceled() const override { return false; }
    void end() override {}
};

class SilentPrompts : public UserPrompts
{
public:
    int showInfoMessageBox(const QString &title, const QString &text) override;
    QString chooseFolder(const QString &, const QString &) override { return QString(); }
    ProgressSink *progress() override { return &m_progress; }
    // Logs the offer and declines: with nobody to ask, the files stay as
    // they are.
    bool offerRecoveredDatabase(const QString &path, const QString &copy,
                                const QDateTime &written) override;

private:
    SilentProgress m_progress;
};
