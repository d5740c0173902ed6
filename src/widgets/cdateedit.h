#pragma once

#include <QDate>
#include <QLineEdit>
#include <QString>
#include <QStringList>

class AweasomePushButton;

// The program's date field: three blocks separated by "/" in one of the
// formats "yyyy/MM/dd", "yyyy/dd/MM", "MM/dd/yyyy" and "dd/MM/yyyy". Each of
// year, month and day may be missing ("-"); a missing part is kept in the
// date with a fill value (year 2000, month or day 1). Typing completes a
// block and moves to the next one; Up and Down step the block under the
// cursor; a drop-down button opens a calendar. In mass edit the editor marks
// its holder's "isMassEdit" property.
class CDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    // With mass-edit marking: modifierFlag is the owner's "Control held"
    // flag (may be null), holder the widget that carries the mark (the
    // editor itself when null).
    CDateEdit(const QString &dataPath, bool *modifierFlag, QWidget *parent, QWidget *holder);
    // Without marking.
    CDateEdit(const QString &dataPath, QWidget *parent);

    // Takes any spelling of the four formats ("YYYY/MM/DD" gives
    // "yyyy/MM/dd") and shows the date in it. Other formats show
    // "yyyy/MM/dd" and 2000-01-01 when nothing was shown yet.
    void setDisplayFormat(const QString &format);

    // The date, with fill values in hidden parts.
    QDate date() const;
    AweasomePushButton *getDownBut() const;

    // Selects the first block.
    void selectFirstDateBlock();
    // Completes the block under the cursor and selects the next one (see the
    // source); an empty dateString means the current text.
    void selectNextBlock(bool enterPressed, QString dateString, bool validate);
    // Pastes a whole date from the clipboard.
    void processCtrlV();

    bool yearHidden = false;
    bool monthHidden = false;
    bool dayHidden = false;
    // The calendar offers a "Current date" check box, read back into
    // useCurrentDate when the calendar closes.
    bool showCurrentDate = false;
    bool useCurrentDate = false;
    // Caption of that check box; empty means "Current date".
    QString currentDateText;

public slots:
    void setDate(QDate d, bool setY, bool setM, bool setD);
    void setDate(QDate d, bool setY, bool setM);
    void setDate(QDate d, bool setY);
    void setDate(QDate d);
    // A 0 part becomes hidden; an impossible date is stored invalid.
    void setDate(int y, int m, int d);

    // Checks the typed text, steps the block under the cursor for a held Up
    // or Down key, and stores the date or restores the last accepted text.
    void calcInput(bool needSelectNextBlock);
    void calcInput();

    void setTextEmitTextEdited(const QString &text);
    void slotEditText();
    void onShowCalendar();
    void onSelectNextBlock(const QString &text);
    // Whether a typed digit may replace the current selection.
    bool onSelectionChanged();

signals:
    void signalMouseClickEv();
    void signalPopup();
    void focusOut();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();
    void updateDisplay();
    void settingDefault();
    void connectOnSelectNextBlock(bool on);
    // The text of a complete date in the display format.
    QString formattedDate(const QDate &date) const;
    bool holderInMassEdit() const;
    void markHolder(const char *mark);
    void restoreSavedText();
    void selectBlock(int start, int length);
    // Stores a completed or pasted date and shows it with every part.
    void showCompleted(const QDate &completed);

    QString dataPath;
    AweasomePushButton *downButton = nullptr;
    bool *modifierFlag = nullptr;
    QWidget *holder = nullptr;
    QDate storedDate;
    QString displayFormat;
    QStringList formatBlocks;
    QString savedText;
    int lastKey = 0;
    int currentBlock = 0;
    int cursorPos = -1;
    int lastCursor = 0;
    bool firstDisplay = true;
    bool firstClickPending = true;
    bool ctrlDown = false;
    bool selectNextConnected = false;
};
