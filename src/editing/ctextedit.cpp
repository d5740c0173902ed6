/*
 * Implements the Text field editor: it caps what typing, pasting and input methods add at a set
 * length, turns dropped files into link lines, and moves its mass-edit mark between "true" and
 * "true|edited". The form's command-key flag is shared through a pointer: key and mouse handlers
 * read it, and any key release clears it. A drop makes the custom-files folder first, then asks
 * qIsCopy once per local file, so a stored preference or the user's answer decides each link;
 * cancelling the question ends the drop.
 */
#include "ctextedit.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cinfodlgwin.h"
#include "dbfolderpaths.h"
#include "editinglog.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QUrl>

#include <limits>

namespace {

CAppSettings *settingsOf(CDataFile *dataFile)
{
    return dataFile ? dataFile->settings : nullptr;
}

} // namespace

CTextEdit::CTextEdit(bool *commandKey, const QString &parentClassName, QWidget *parent,
                     CDataFile *dataFile)
    : AweasomePlainTextEdit(settingsOf(dataFile), parentClassName, parent)
    , m_commandKey(commandKey)
    , m_dataFile(dataFile)
{
    setAcceptDrops(true);
    // Every cursor move, typing included, runs slotEditText, which is where most edits mark the
    // editor as changed.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CTextEdit::slotEditText);
    if (CAppSettings *settings = settingsOf(dataFile)) {
        const QString sheet
            = ScrollArea::getScrollBarStylesheet(settings, QStringLiteral("CTextEdit"));
        verticalScrollBar()->setProperty("scroll_idProperty", true);
        verticalScrollBar()->setStyleSheet(
            sheet + QStringLiteral(" CTextEdit QScrollBar[scroll_idProperty=true]:vertical { }"));
    }
}

QString CTextEdit::customFilesFolder() const
{
    // No database, or one not yet saved, gives an empty folder; dropEvent then makes no folder and
    // copies nothing.
    if (!m_dataFile || m_dataFile->getCFileName().isEmpty())
        return QString();
    const QString dbPath
        = m_dataFile->getCFilePath() + QLatin1Char('/') + m_dataFile->getCFileName();
    return DbFolderPaths::imageFolderOf(dbPath) + QStringLiteral("/custom-files/");
}

QString CTextEdit::copiedLink(const QString &fileName)
{
    // The name's own characters, percent-encoded as a URL path carries them:
    // "#", "%" and "?" stay part of the name.
    const QString encoded
        = QUrl::fromLocalFile(QLatin1Char('/') + fileName).path(QUrl::FullyEncoded);
    return QStringLiteral("custom-files:///") + encoded.mid(1);
}

QString CTextEdit::linkedLink(const QString &absolutePath)
{
    return QStringLiteral("file:///") + QUrl::fromLocalFile(absolutePath).path(QUrl::FullyEncoded);
}

bool CTextEdit::isMarked() const
{
    const QString mark = property("isMassEdit").toString();
    return mark == QLatin1String("true") || mark == QLatin1String("true|edited");
}

void CTextEdit::setMark(const QString &mark)
{
    setProperty("isMassEdit", mark);
    // Setting the same style sheet again makes Qt re-evaluate its [isMassEdit] property selectors,
    // so the look follows the new mark.
    setStyleSheet(styleSheet());
}

void CTextEdit::slotEditText()
{
    // A cursor move with the command key held sets the mark back to "true"; any other move marks
    // it edited.
    if (isMarked())
        setMark(commandKeyDown() ? QStringLiteral("true") : QStringLiteral("true|edited"));
}

void CTextEdit::ready()
{
    if (isMarked())
        setMark(QStringLiteral("true"));
}

int CTextEdit::room() const
{
    if (m_maxLength <= 0)
        return std::numeric_limits<int>::max();
    // One character per paragraph break, as toPlainText() counts them.
    const int length = document()->characterCount() - 1;
    const int selected = textCursor().selectedText().size();
    // Example: limit 10, text "abcdef" (characterCount 7), two characters selected: 10 - (6 - 2) =
    // 6. A text longer than the limit gives a negative room.
    return m_maxLength - (length - selected);
}

void CTextEdit::insertFromMimeData(const QMimeData *source)
{
    // No limit, no source, or a source without text (only URLs or images, say) goes to the base
    // paste unchanged.
    if (m_maxLength <= 0 || !source || !source->hasText()) {
        AweasomePlainTextEdit::insertFromMimeData(source);
        return;
    }
    const int left = room();
    if (left <= 0)
        return;
    // Only plain text goes in, cut to the room: with a room of 3 and no selection, pasting "hello"
    // inserts "hel".
    insertPlainText(source->text().left(left));
    ensureCursorVisible();
}

void CTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_maxLength > 0 && !event->commitString().isEmpty()) {
        // room() may be negative after the program set a longer text; clamped so left() gets 0 and
        // commits nothing.
        const int left = qMax(0, room());
        if (event->commitString().size() > left) {
            // The preedit text is left whole; only the committed part is shortened, keeping its
            // replacement range.
            QInputMethodEvent cut(event->preeditString(), event->attributes());
            cut.setCommitString(event->commitString().left(left), event->replacementStart(),
                                event->replacementLength());
            AweasomePlainTextEdit::inputMethodEvent(&cut);
            return;
        }
    }
    AweasomePlainTextEdit::inputMethodEvent(event);
}

void CTextEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // A key counts as inserting when it brings a printable character, Enter or Tab and carries no
    // Control, Alt or Meta modifier.
    const bool inserts = !typed.isEmpty() && !isReadOnly()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && (typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\r')
            || typed.at(0) == QLatin1Char('\t'));
    // Accepted so the key goes nowhere else; a selection adds to the room, so typing over one
    // still works at the limit.
    if (inserts && room() < 1) {
        event->accept();
        return;
    }
    // Deleting changes the text, so a marked editor becomes edited unless the command key is held.
    if (!isReadOnly() && isMarked()
        && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        && !commandKeyDown())
        setMark(QStringLiteral("true|edited"));
    AweasomePlainTextEdit::keyPressEvent(event);
}

void CTextEdit::mousePressEvent(QMouseEvent *event)
{
    if (isMarked() && event->button() == Qt::LeftButton && commandKeyDown())
        setMark(QStringLiteral("true"));
    AweasomePlainTextEdit::mousePressEvent(event);
}

void CTextEdit::keyReleaseEvent(QKeyEvent *event)
{
    // Releasing any key, not only Control, clears the form's shared flag.
    if (m_commandKey)
        *m_commandKey = false;
    AweasomePlainTextEdit::keyReleaseEvent(event);
}

void CTextEdit::focusOutEvent(QFocusEvent *event)
{
    emit focusOut();
    AweasomePlainTextEdit::focusOutEvent(event);
}

void CTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags carrying URLs are taken; dragMoveEvent and dragLeaveEvent then accept without
    // further checks.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CTextEdit::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void CTextEdit::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

bool CTextEdit::qIsCopy(bool &cancelled)
{
    CAppSettings *settings = settingsOf(m_dataFile);
    // Without settings the mode is 0 and the user is asked; 1 always copies, and any other nonzero
    // value always links.
    const int mode = settings ? settings->copyFilesChoice : 0;
    if (mode == 1)
        return true;
    if (mode != 0)
        return false;
    const int answer = CInfoDlgWin::showAskAddUserFiles(
        tr_("Question"),
        tr_("Copy file inside database") + QLatin1Char('\n') + tr_("or add shortcut?"), settings,
        this);
    // 101 stores 1 and copies, 1 copies this time only, 100 stores 2 and links, 0 links this time
    // only; any other answer cancels.
    switch (answer) {
    case 101:
        if (settings)
            settings->copyFilesChoice = 1;
        return true;
    case 1:
        return true;
    case 100:
        if (settings)
            settings->copyFilesChoice = 2;
        return false;
    case 0:
        return false;
    default:
        cancelled = true;
        return false;
    }
}

void CTextEdit::copyIn(const QString &path, const QString &folder)
{
    const QString name = QFileInfo(path).fileName();
    const QString target = folder + name;
    CAppSettings *settings = settingsOf(m_dataFile);
    // An existing file of that name is never overwritten: an error box shows and no link is
    // inserted.
    if (QFileInfo::exists(target)) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"),
                                        tr_("File already exist") + QLatin1Char('\n')
                                            + QLatin1Char('"') + name + QLatin1Char('"'),
                                        settings, this);
        return;
    }
    if (!QFile::copy(QFileInfo(path).absoluteFilePath(), target)) {
        // Nothing was copied: a link would name a file that is not there.
        qCWarning(lcEditing) << "Could not copy a dropped file into custom-files";
        QFile::remove(target);
        CInfoDlgWin::showInfoMessageBox(
            tr_("Error"),
            tr_("The file %1 could not be copied.").arg(QLatin1Char('"') + name + QLatin1Char('"')),
            settings, this);
        return;
    }
    insertPlainText(QLatin1Char('\n') + copiedLink(name));
}

void CTextEdit::dropEvent(QDropEvent *event)
{
    const QString folder = customFilesFolder();
    // The folder is made before any file is handled; without a saved database none is made.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    event->acceptProposedAction();
    QTextCursor cursor = textCursor();
    // Links follow the end of the line the cursor is on, not a point inside it.
    cursor.movePosition(QTextCursor::EndOfLine);
    setTextCursor(cursor);
    bool cancelled = false;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        // Only local files are attached; file-reference paths ("/.file/id=")
        // are taken as they are.
        const QString path = url.toLocalFile();
        if (path.isEmpty())
            continue;
        CAppSettings *settings = settingsOf(m_dataFile);
        // Preference 2 links without asking; when copying is chosen but there is no folder, the
        // file is skipped and nothing is inserted.
        const bool mayCopy = !settings || settings->copyFilesChoice != 2;
        if (mayCopy && qIsCopy(cancelled)) {
            if (!folder.isEmpty())
                copyIn(path, folder);
            continue;
        }
        // Cancelling stops the remaining files; links already inserted stay.
        if (cancelled)
            break;
        insertPlainText(QLatin1Char('\n') + linkedLink(QFileInfo(path).absoluteFilePath()));
    }
}
