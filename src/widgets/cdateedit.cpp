/*
 * Keeps a date and shows it as three "/"-separated blocks in a line edit, where each of year,
 * month and day can be hidden. Outside setters (setDate, the calendar) store the date, render it
 * through updateDisplay and make that text savedText, the accepted text. While typing, the
 * textChanged connection to onSelectNextBlock completes the block under the cursor and selects the
 * next one. calcInput checks the whole text on arrow keys, Up/Down and focus loss, storing the
 * date or restoring savedText. Every programmatic setText is wrapped in
 * connectOnSelectNextBlock(false) so that a set text is not completed again; mass-edit state is
 * kept in the holder's property.
 */
#include "cdateedit.h"

#include "aweasomecheckbox.h"
#include "aweasomepushbutton.h"
#include "dateinputrules.h"
#include "widgetslog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScopeGuard>

using DateInput::Part;

namespace {

// Holder property read by holderInMassEdit and written by markHolder; only the values "true" and
// "true|edited" count as mass edit.
const char kMassEdit[] = "isMassEdit";
const int kDownGlyph = 0xF107; // angle-down

// Counts digits through the text of the absolute value: 12345 gives 5, -7 gives 1, 0 gives 1.
int digitCount(int value)
{
    return QString::number(qAbs(value)).length();
}

} // namespace

// Here holder falls back to the editor, so markHolder always has a widget; modifierFlag may still
// be null, which holderInMassEdit checks before any marking.
CDateEdit::CDateEdit(const QString &dataPath, bool *modifierFlag, QWidget *parent, QWidget *holder)
    : QLineEdit(parent)
    , dataPath(dataPath)
    , modifierFlag(modifierFlag)
    , holder(holder ? holder : this)
{
    init();
}

// modifierFlag and holder stay null, so holderInMassEdit is false and no mass-edit marking
// happens.
CDateEdit::CDateEdit(const QString &dataPath, QWidget *parent)
    : QLineEdit(parent)
    , dataPath(dataPath)
{
    init();
}

void CDateEdit::init()
{
    // The button is a child of the editor; resizeEvent keeps it at the right edge.
    downButton = new AweasomePushButton(this, fa::icon(kDownGlyph),
                                        QColor(QStringLiteral("#4FADD8")), 0.5, false, true);
    downButton->setDisabledIconColor(QColor(QStringLiteral("gray")));
    downButton->setPaddingIconTop(3);
    connect(downButton, &QAbstractButton::clicked, this, &CDateEdit::onShowCalendar);

    // displayFormat is still empty here, so updateDisplay falls back to settingDefault while
    // firstDisplay is true.
    updateDisplay();
    // Connected only after the first text is shown, so showing it does not trigger completion.
    connectOnSelectNextBlock(true);
    firstClickPending = true;
    ctrlDown = false;
}

void CDateEdit::connectOnSelectNextBlock(bool on)
{
    qCDebug(lcWidgets) << "connectOnSelectNextBlock  value = " << (on ? "true" : "false");
    // selectNextConnected mirrors the connection; without this check a second connect would run
    // onSelectNextBlock twice per text change.
    if (on == selectNextConnected)
        return;
    if (on)
        connect(this, &QLineEdit::textChanged, this, &CDateEdit::onSelectNextBlock);
    else
        disconnect(this, &QLineEdit::textChanged, this, &CDateEdit::onSelectNextBlock);
    selectNextConnected = on;
}

void CDateEdit::setDisplayFormat(const QString &format)
{
    displayFormat = DateInput::normalizeFormat(format);
    // Raising firstDisplay lets settingDefault replace an unusable format and makes updateDisplay
    // record savedText and put the cursor at 0.
    firstDisplay = true;
    updateDisplay();
}

QDate CDateEdit::date() const
{
    return storedDate;
}

AweasomePushButton *CDateEdit::getDownBut() const
{
    return downButton;
}

void CDateEdit::setDate(QDate d, bool setY, bool setM, bool setD)
{
    yearHidden = !setY;
    monthHidden = !setM;
    dayHidden = !setD;
    // Hidden parts are stored with fill values: with setY false the year becomes 2000 while month
    // and day are kept.
    storedDate = QDate(setY ? d.year() : 2000, setM ? d.month() : 1, setD ? d.day() : 1);
    updateDisplay();
    // A date set from outside (the form, the calendar) is the accepted text.
    savedText = text();
}

void CDateEdit::setDate(QDate d, bool setY, bool setM)
{
    setDate(d, setY, setM, true);
}

void CDateEdit::setDate(QDate d, bool setY)
{
    setDate(d, setY, true, true);
}

void CDateEdit::setDate(QDate d)
{
    setDate(d, true, true, true);
}

void CDateEdit::setDate(int y, int m, int d)
{
    yearHidden = monthHidden = dayHidden = false;
    if (y == 0) {
        yearHidden = true;
        y = 2000;
    }
    if (m == 0) {
        monthHidden = true;
        m = 1;
    }
    if (d == 0) {
        dayHidden = true;
        d = 1;
    }
    storedDate = QDate(y, m, d);
    updateDisplay();
    // Taken after updateDisplay, so a later rejected input returns to this text.
    savedText = text();
}

QString CDateEdit::formattedDate(const QDate &date) const
{
    // All hidden flags are passed as false, so every part is written, even one whose hidden flag
    // is still set.
    return DateInput::formatDate(displayFormat.split(QLatin1Char('/')), date, false, false, false);
}

void CDateEdit::updateDisplay()
{
    const QStringList blocks = displayFormat.split(QLatin1Char('/'));
    // The format must have exactly three blocks of 2 or 4 characters, each a known part; otherwise
    // settingDefault resets it, but only on the first display. Later it only clears the hidden
    // flags and leaves the text as it is.
    if (blocks.size() != 3) {
        settingDefault();
        return;
    }
    for (const QString &block : blocks) {
        if ((block.length() != 2 && block.length() != 4)
            || DateInput::partOfBlock(block) == Part::Unknown) {
            settingDefault();
            return;
        }
    }
    formatBlocks = blocks;
    // A shown date is complete as it is: completing it again as if typed
    // would validate a text with "-" parts and put the previous text back.
    const bool wasConnected = selectNextConnected;
    connectOnSelectNextBlock(false);
    // Goes through setTextEmitTextEdited, so in mass edit even a redisplay marks the holder
    // "true|edited".
    setTextEmitTextEdited(
        DateInput::formatDate(blocks, storedDate, yearHidden, monthHidden, dayHidden));
    connectOnSelectNextBlock(wasConnected);
    // Only the first display records savedText and moves the cursor to 0; later redisplays leave
    // savedText to their callers.
    if (firstDisplay) {
        savedText = text();
        setCursorPosition(0);
    }
    firstDisplay = false;
}

void CDateEdit::settingDefault()
{
    yearHidden = monthHidden = dayHidden = false;
    if (!firstDisplay)
        return;
    // The recursive updateDisplay ends because this format passes the block checks.
    displayFormat = QStringLiteral("yyyy/MM/dd");
    storedDate = QDate(2000, 1, 1);
    updateDisplay();
}

bool CDateEdit::holderInMassEdit() const
{
    // Both pointers are needed: the two-argument constructor leaves them null.
    if (!modifierFlag || !holder)
        return false;
    const QString mark = holder->property(kMassEdit).toString();
    return mark == QLatin1String("true") || mark == QLatin1String("true|edited");
}

void CDateEdit::markHolder(const char *mark)
{
    holder->setProperty(kMassEdit, QString::fromLatin1(mark));
    // Setting the unchanged style sheet again makes Qt re-evaluate property selectors such as
    // [isMassEdit=...], which a property change alone does not refresh.
    holder->setStyleSheet(holder->styleSheet());
}

void CDateEdit::setTextEmitTextEdited(const QString &text)
{
    // setText emits textChanged, which also runs onSelectNextBlock while that connection is on.
    setText(text);
    if (holderInMassEdit())
        markHolder("true|edited");
}

void CDateEdit::slotEditText()
{
    if (!holderInMassEdit())
        return;
    markHolder("true|edited");
    // Both the mark and the signal happen only in mass edit.
    emit signalMouseClickEv();
}

void CDateEdit::restoreSavedText()
{
    setTextEmitTextEdited(savedText);
    // lastCursor is the cursor position of the last text calcInput accepted.
    setCursorPosition(lastCursor);
}

void CDateEdit::calcInput()
{
    calcInput(true);
}

void CDateEdit::calcInput(bool needSelectNextBlock)
{
    qCDebug(lcWidgets) << " calcInput ";
    const QString typed = text();
    // formatBlocks is set only by an updateDisplay that passed the format checks; until then
    // nothing is validated.
    if (formatBlocks.size() != 3)
        return;
    if (typed.isEmpty()) {
        // An emptied field is not a date either: the last accepted text comes
        // back, as the stored date is what the field keeps.
        if (!savedText.isEmpty())
            restoreSavedText();
        return;
    }

    // The texts this validation sets are complete already; completing them
    // again from textChanged would step the block a second time.
    const bool wasConnected = selectNextConnected;
    connectOnSelectNextBlock(false);
    // The guard restores the connection on every return below, including the early ones in the
    // switch.
    const auto reconnect
        = qScopeGuard([this, wasConnected] { connectOnSelectNextBlock(wasConnected); });

    cursorPos = cursorPosition();
    const QStringList parts = typed.split(QLatin1Char('/'));
    bool nonZero = parts.size() == 3;
    for (const QString &part : parts)
        nonZero = nonZero && part.toInt() != 0;
    if (!nonZero) {
        restoreSavedText();
        return;
    }

    // startBlock and cursorBlock keep the block under the cursor; currentBlock can move on when Up
    // passes the upper limit.
    currentBlock = DateInput::validationBlockAt(parts, cursorPos);
    int startBlock = currentBlock;
    const int cursorBlock = currentBlock;
    // lastKey is set only for a pressed Up or Down and cleared on any key release, so stepping
    // happens only from those presses.
    const bool stepping = lastKey == Qt::Key_Up || lastKey == Qt::Key_Down;
    const bool down = lastKey == Qt::Key_Down;
    // The hidden flags belong to the accepted text: they change only when
    // this text is accepted.
    bool yearMissing = yearHidden;
    bool monthMissing = monthHidden;
    bool dayMissing = dayHidden;

    int values[3] = { 0, 0, 0 };
    Part parts3[3];
    for (int i = 0; i < 3; ++i) {
        parts3[i] = DateInput::partOfBlock(formatBlocks.at(i));
        // values follows the text's positions and parts3 maps each position to its part, so
        // valueOf finds a part in any of the formats.
        values[i] = parts.at(i).toInt();
    }
    auto valueOf = [&](Part wanted) {
        for (int i = 0; i < 3; ++i) {
            if (parts3[i] == wanted)
                return values[i];
        }
        return 0;
    };

    for (int i = 0; i < 3; ++i) {
        const bool hidden = parts.at(i) == QLatin1String("-");
        int &value = values[i];
        // Only the block under the cursor is stepped.
        const bool adjust = stepping && i == cursorBlock;
        switch (parts3[i]) {
        case Part::Year:
            yearMissing = hidden;
            if (adjust) {
                if (down) {
                    --value;
                } else if (value < 9998) {
                    ++value;
                } else {
                    ++currentBlock;
                    ++startBlock;
                    selectNextBlock(true, QString(), true);
                }
            }
            break;
        case Part::Month:
            monthMissing = hidden;
            if (adjust) {
                if (down) {
                    --value;
                } else if (value <= 11) {
                    ++value;
                } else {
                    ++currentBlock;
                    selectNextBlock(true, QString(), false);
                    return;
                }
            }
            break;
        case Part::Day:
            dayMissing = hidden;
            if (adjust) {
                // QDate::daysInMonth gives 0 for an invalid date, so a month of 13 or more makes
                // every Up here move to the next block.
                const int days = QDate(valueOf(Part::Year), valueOf(Part::Month), 1).daysInMonth();
                if (down) {
                    --value;
                } else if (value < days) {
                    ++value;
                } else {
                    ++currentBlock;
                    selectNextBlock(true, QString(), false);
                    return;
                }
            }
            break;
        case Part::Unknown:
            break;
        }
    }

    // Missing parts get the same fill values as setDate: year 2000, month 1, day 1.
    const int y = yearMissing ? 2000 : valueOf(Part::Year);
    const int m = monthMissing ? 1 : valueOf(Part::Month);
    const int d = dayMissing ? 1 : valueOf(Part::Day);
    // Commits the hidden flags, the date and the fully written text together.
    auto accept = [&](const QDate &date) {
        yearHidden = yearMissing;
        monthHidden = monthMissing;
        dayHidden = dayMissing;
        storedDate = date;
        setTextEmitTextEdited(formattedDate(storedDate));
    };
    // A step always redisplays, so the stepped value is shown as stored.
    bool redisplay = stepping;
    const QDate typedDate(y, m, d);
    // A valid date is accepted as typed when its year has at most four digits.
    if (typedDate.isValid() && digitCount(y) <= 4) {
        accept(typedDate);
    } else if (digitCount(y) <= 4 && digitCount(m) <= 2 && digitCount(d) <= 2 && m <= 12
               && d <= 31) {
        // A day past the end of its month (30 February) is cut to the last
        // day and shown, so that what is shown is what is stored. A part
        // below 1, as Down at 1 gives, keeps the stored date and shows it.
        const QDate clamped = DateInput::clampedDate(y, m, d);
        if (clamped.isValid())
            accept(clamped);
        else
            redisplay = true;
    } else {
        // A 5-digit year, a month above 12, a day above 31 or a 3-digit part brings back the last
        // accepted text; with needSelectNextBlock the restored text is then completed.
        restoreSavedText();
        if (needSelectNextBlock)
            selectNextBlock(false, QString(), true);
        return;
    }

    // When the redisplayed text is 2 characters longer than savedText and the cursor lies right of
    // lastCursor, the cursor moves 2 to the right, so it keeps its place after the length change.
    if (currentBlock != startBlock || redisplay) {
        const int oldLength = savedText.length();
        updateDisplay();
        if (lastCursor < cursorPos)
            cursorPos += text().length() - oldLength;
        currentBlock = startBlock;
    }
    setCursorPosition(cursorPos);
    lastCursor = cursorPos;
    // Only a changed text counts as an edit in mass edit; the result becomes the new accepted
    // text.
    if (text() != savedText)
        slotEditText();
    savedText = text();
}

void CDateEdit::selectBlock(int start, int length)
{
    // The fixed selections assume the displayed form; a shorter text (a
    // hidden part) has no such block.
    if (start <= text().length())
        setSelection(start, length);
}

void CDateEdit::selectFirstDateBlock()
{
    // Year-first formats select the 4-digit year, the others the first 2-digit block.
    if (displayFormat.startsWith(QLatin1String("yyyy")))
        selectBlock(4, -4);
    else
        selectBlock(2, -2);
}

void CDateEdit::onSelectNextBlock(const QString &text)
{
    // Reached from textChanged; validate lets a text that has no three parts go to calcInput.
    selectNextBlock(false, text, true);
}

void CDateEdit::selectNextBlock(bool enterPressed, QString dateString, bool validate)
{
    qCDebug(lcWidgets) << " selectNextBlock  enterPressed = " << (enterPressed ? "true" : "false")
                       << "   date_string = " << dateString;
    const int cursor = cursorPosition();
    // Unless Enter forced it, nothing is completed while text is selected.
    if (!enterPressed && hasSelectedText())
        return;
    if (dateString.isEmpty())
        dateString = text();
    if (dateString.isEmpty())
        return;
    const QStringList parts = dateString.split(QLatin1Char('/'));
    if (parts.size() != 3) {
        if (validate)
            calcInput(false);
        return;
    }
    if (!DateInput::isKnownFormat(displayFormat))
        return;

    const int yearBlock = DateInput::blockOfPart(displayFormat, Part::Year);
    const int monthBlock = DateInput::blockOfPart(displayFormat, Part::Month);
    const int dayBlock = DateInput::blockOfPart(displayFormat, Part::Day);
    const int y = parts.at(yearBlock).toInt();
    const int m = parts.at(monthBlock).toInt();
    const int d = parts.at(dayBlock).toInt();
    // The block that the DateInput helper gives for the cursor position; the branches below handle
    // year, month, then day.
    const int block = DateInput::advanceBlockAt(parts, cursor);

    // Completing a block writes the whole date, so it only happens when the
    // other parts make a date; a text with a missing month or year is left to
    // the validation, which restores the last accepted text.

    if (block == yearBlock) {
        if (y >= 10000) {
            // A fifth year digit is refused.
            int yearEnd = 0;
            // yearEnd is the index just past the year: for dd/MM/yyyy with "01/03/20245" it is 2 +
            // 3 + 6 = 11, so index 10, the last year digit, is removed, as y / 10 drops it from
            // the value.
            for (int i = 0; i <= yearBlock; ++i)
                yearEnd += parts.at(i).length() + (i > 0 ? 1 : 0);
            dateString.remove(yearEnd - 1, 1);
            const QDate shortened = DateInput::clampedDate(y / 10, m, d);
            if (shortened.isValid()) {
                showCompleted(shortened);
            } else {
                const bool wasConnected = selectNextConnected;
                connectOnSelectNextBlock(false);
                setTextEmitTextEdited(dateString);
                connectOnSelectNextBlock(wasConnected);
            }
            // The cursor keeps its place, but never past the end of the shortened year.
            setCursorPosition(qMin(cursor, yearEnd - 1));
            return;
        }
        // The year completes once it has four digits (1000 or more) or on Enter; when the year is
        // first, characters 5-6 are selected next.
        if (y >= 1000 || enterPressed) {
            // A year that makes the day impossible (29 February) cuts the day.
            const QDate completed = DateInput::clampedDate(y, m, d);
            if (!completed.isValid())
                return;
            showCompleted(completed);
            if (yearBlock == 0)
                selectBlock(7, -2);
        }
        return;
    }

    if (block == monthBlock) {
        if (m < 1 || m > 1999)
            return;
        // Month 4 or more, two month digits or Enter completes; a single 1, 2 or 3 waits.
        // Completion goes through calcInput, so a month above 12 brings back the accepted text.
        if (m >= 4 || parts.at(monthBlock).length() == 2 || enterPressed) {
            if (validate)
                calcInput(false);
            if (displayFormat == QLatin1String("yyyy/MM/dd"))
                selectBlock(10, -2);
            else if (displayFormat == QLatin1String("MM/dd/yyyy"))
                selectBlock(5, -2);
            else if (displayFormat == QLatin1String("dd/MM/yyyy"))
                selectBlock(10, -4);
        }
        return;
    }

    // The day completes at 4 or more, on Enter, or at two digits with a value of 1 or more; a
    // single 1, 2 or 3 waits.
    if (!(d >= 4 || enterPressed || (parts.at(dayBlock).length() == 2 && d >= 1)))
        return;
    const QDate completed = DateInput::clampedDate(y, m, d);
    if (!completed.isValid())
        return;
    showCompleted(completed);
    if (displayFormat == QLatin1String("yyyy/dd/MM"))
        selectBlock(10, -2);
    else if (displayFormat == QLatin1String("dd/MM/yyyy"))
        selectBlock(5, -2);
    else if (displayFormat == QLatin1String("MM/dd/yyyy"))
        selectBlock(10, -4);
}

bool CDateEdit::onSelectionChanged()
{
    const int start = selectionStart();
    const int end = hasSelectedText() ? start + selectedText().length() : start;
    qCDebug(lcWidgets) << "selectBegin  " << start << "selectedEnd  " << end;
    // With nothing selected a digit is always allowed.
    if (!hasSelectedText())
        return true;
    return DateInput::typingAllowed(text(), displayFormat, start, end);
}

void CDateEdit::processCtrlV()
{
    const QString clip = QApplication::clipboard()->text();
    QString candidate;
    if (hasSelectedText()) {
        candidate = text();
        // A paste replaces the selection in the current text; into an empty field the clipboard
        // text is taken as it is; otherwise the paste is dropped.
        candidate.replace(selectionStart(), selectedText().length(), clip);
    } else if (text().isEmpty()) {
        candidate = clip;
    } else {
        return;
    }
    const QDate pasted = DateInput::pastedDate(candidate, displayFormat);
    // Only a text that gives a valid date changes the field; QLineEdit's own paste never runs.
    if (!pasted.isValid())
        return;
    showCompleted(pasted);
}

void CDateEdit::showCompleted(const QDate &completed)
{
    const bool wasConnected = selectNextConnected;
    connectOnSelectNextBlock(false);
    storedDate = completed;
    // Plain setText, not setTextEmitTextEdited: completing a date does not mark the holder.
    setText(formattedDate(completed));
    connectOnSelectNextBlock(wasConnected);
    // The text now shows every part of the stored date. It becomes the text
    // a later rejected input returns to, so that what is shown after leaving
    // the field is always what is stored.
    yearHidden = monthHidden = dayHidden = false;
    savedText = text();
}

void CDateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const QString current = text();
    const int cursor = cursorPosition();

    // A "/" cannot be removed with Backspace or Delete; Delete at the end of the text is swallowed
    // too.
    if (key == Qt::Key_Backspace && cursor > 0 && current.at(cursor - 1) == QLatin1Char('/'))
        return;
    if (key == Qt::Key_Delete
        && (cursor >= current.length() || current.at(cursor) == QLatin1Char('/')))
        return;
    // Return is handled only here and never reaches QLineEdit; Key_Enter is also passed on below.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        selectNextBlock(true, QString(), true);
    if (key == Qt::Key_Control)
        ctrlDown = true;

    if (!isReadOnly() && (key == Qt::Key_Delete || key == Qt::Key_Backspace) && holderInMassEdit()
        && !*modifierFlag) {
        markHolder("true|edited");
        emit signalMouseClickEv();
    }

    if (key == Qt::Key_Left || key == Qt::Key_Right)
        calcInput(true);

    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // A digit reaches QLineEdit only when it may replace the selection; otherwise the key is
        // swallowed.
        if (onSelectionChanged()) {
            QLineEdit::keyPressEvent(event);
            slotEditText();
        }
        return;
    }

    if (key == Qt::Key_Backspace || key == Qt::Key_Left || key == Qt::Key_Right
        || key == Qt::Key_Control) {
        QLineEdit::keyPressEvent(event);
        return;
    }

    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        lastKey = key;
        // Up and Down never reach QLineEdit; they step the block under the cursor through
        // calcInput.
        calcInput(false);
        return;
    }

    if (key == Qt::Key_Delete || key == Qt::Key_Enter
        || (ctrlDown && (key == Qt::Key_A || key == Qt::Key_C))) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Control is tracked with ctrlDown rather than the event's modifiers; any key not handled
    // above, such as letters or "/", is swallowed.
    if (ctrlDown && key == Qt::Key_V)
        processCtrlV();
}

void CDateEdit::keyReleaseEvent(QKeyEvent *event)
{
    // Clearing lastKey on any release ends Up/Down stepping in calcInput.
    lastKey = 0;
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        return;
    if (key == Qt::Key_Control)
        ctrlDown = false;
    QLineEdit::keyReleaseEvent(event);
}

void CDateEdit::mousePressEvent(QMouseEvent *event)
{
    if (firstClickPending) {
        firstClickPending = false;
        // The first click after creation or focus loss only selects the first block; QLineEdit
        // does not get it, so it does not move the cursor.
        selectFirstDateBlock();
        return;
    }
    if (modifierFlag && holder) {
        // A left click in mass edit with Control held marks the holder "true" instead of
        // "true|edited".
        if (event->button() == Qt::LeftButton && holderInMassEdit() && *modifierFlag) {
            markHolder("true");
            emit signalMouseClickEv();
        }
        emit signalPopup();
    }
    QLineEdit::mousePressEvent(event);
}

void CDateEdit::focusInEvent(QFocusEvent *event)
{
    selectFirstDateBlock();
    // Taken on focus in, so a rejected input restores the text the field had when it got focus.
    savedText = text();
    QLineEdit::focusInEvent(event);
}

void CDateEdit::focusOutEvent(QFocusEvent *event)
{
    // Leaving the field validates the text, so what stays shown after focus loss is what is
    // stored.
    calcInput(true);
    cursorPos = -1;
    currentBlock = 0;
    QLineEdit::focusOutEvent(event);
    // The next click selects the first block again.
    firstClickPending = true;
    emit focusOut();
}

void CDateEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // A 16-pixel-wide button in the editor's right edge.
    downButton->resize(16, height() - 2);
    downButton->move(width() - 16, 0);
}

void CDateEdit::onShowCalendar()
{
    // The calendar and the check box are children of this stack menu and go with it.
    QMenu menu;
    auto *calendar = new QCalendarWidget(&menu);
    auto *currentCheck = new AweasomeCheckBox(&menu);
    currentCheck->hide();
    // With every part hidden the calendar keeps its own selection rather than the fill date.
    if (!(yearHidden && monthHidden && dayHidden))
        calendar->setSelectedDate(storedDate);

    const QSize calendarSize = calendar->sizeHint();
    calendar->setGeometry(0, 0, calendarSize.width(), calendarSize.height());
    QSize menuSize = calendarSize;
    if (showCurrentDate) {
        menuSize.rheight() += 20;
        currentCheck->setGeometry(5, calendarSize.height(), calendarSize.width() - 5, 20);
        currentCheck->setChecked(useCurrentDate);
        currentCheck->setText(currentDateText.isEmpty() ? QStringLiteral("Current date")
                                                        : currentDateText);
        currentCheck->show();
    }
    menu.setFixedSize(menuSize);

    // Connected before close, so setDate(QDate) stores the clicked date with every part shown and
    // records savedText before the menu closes.
    connect(calendar, &QCalendarWidget::clicked, this, qOverload<QDate>(&CDateEdit::setDate));
    connect(calendar, &QCalendarWidget::clicked, &menu, &QMenu::close);

    // The menu opens just below the editor.
    QPoint at = parentWidget() ? parentWidget()->mapToGlobal(pos()) : mapToGlobal(QPoint(0, 0));
    at.ry() += height();
    // exec blocks until a date is clicked or the menu is closed.
    menu.exec(at);
    // The check box is read back however the menu was closed.
    if (showCurrentDate)
        useCurrentDate = currentCheck->isChecked();
}
