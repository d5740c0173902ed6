#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QWidget;

// What the script editor and the formula editor share: the Functions list,
// the double clicks that insert into the editor, the host window's flags and
// its place, and the drag of the window by a free spot of its content.
namespace ScriptEditorParts {

// The Functions rows in order, empty rows being separators; the DB block
// only with withDatabase (the script editor of a Script data set).
QStringList functionRows(bool withDatabase);
void fillFunctions(QListWidget *list, bool withDatabase);

// A Fields row inserts its reference (user-role data) at the cursor; a row
// with empty text inserts nothing.
void insertFieldReference(QPlainTextEdit *editor, const QListWidgetItem *row);
// A Functions row inserts its text at the cursor; a separator nothing.
void insertFunction(QPlainTextEdit *editor, const QListWidgetItem *row);

// The editor wraps at the widget's width; both lists show their rows
// top to bottom, unmovable; all three take objectName for the style sheet.
void setUpEditor(QPlainTextEdit *editor, const QString &objectName);
void setUpLists(QListWidget *fields, QListWidget *functions, const QString &objectName);

// Dialog, title and close button only; the size fixed; centred over the
// opener's window or the desktop, never past the top or left edge.
void setUpHost(QWidget *host, const QSize &size);

} // namespace ScriptEditorParts
