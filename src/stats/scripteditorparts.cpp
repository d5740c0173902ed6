/*
 * Builds the shared pieces of the script and formula editors: the Functions rows, the insertion of
 * a clicked row into the plain-text editor, and the look of the editor, the lists and the host
 * window. fillFunctions fills a list from functionRows, and the two insert functions turn a list
 * row into text at the editor's cursor. Both insert functions treat a row with empty text as a
 * separator and insert nothing. setUpHost fixes the window's size before it centres the window
 * over its owner.
 */
#include "scripteditorparts.h"

#include "dialoghostwindow.h"

#include <QListWidget>
#include <QPlainTextEdit>

namespace ScriptEditorParts {

QStringList functionRows(bool withDatabase)
{
    // Each empty QString is a separator row. Without the DB block there are 26 rows (6 + 3 + 13 +
    // 4), and with it there are 30.
    QStringList rows { QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                       QStringLiteral("/"), QStringLiteral("%"), QString() };
    // The DB block ends with its own separator, so the bracket rows stay set apart from it.
    if (withDatabase)
        rows << QStringLiteral("DB.getItemNumber(,)") << QStringLiteral("DB.getItemString(,)")
             << QStringLiteral("DB.outRes()") << QString();
    rows << QStringLiteral("(") << QStringLiteral(")") << QString();
    rows << QStringLiteral("Math.abs()") << QStringLiteral("Math.ceil()")
         << QStringLiteral("Math.floor()") << QStringLiteral("Math.round()")
         << QStringLiteral("Math.sqrt()") << QStringLiteral("Math.max(,)")
         << QStringLiteral("Math.min(,)") << QStringLiteral("Math.pow(,)")
         << QStringLiteral("Math.log()") << QStringLiteral("Math.exp()")
         << QStringLiteral("Math.cos()") << QStringLiteral("Math.sin()")
         << QStringLiteral("Math.tan()");
    rows << QString() << QStringLiteral("Math.E") << QStringLiteral("Math.PI")
         << QStringLiteral("Math.SQRT2");
    return rows;
}

void fillFunctions(QListWidget *list, bool withDatabase)
{
    list->clear();
    list->addItems(functionRows(withDatabase));
}

void insertFieldReference(QPlainTextEdit *editor, const QListWidgetItem *row)
{
    // The visible text is only checked to find separators. What gets inserted is the user-role
    // data, so the reference can differ from the label the row shows.
    if (!editor || !row || row->text().isEmpty())
        return;
    editor->insertPlainText(row->data(Qt::UserRole).toString());
}

void insertFunction(QPlainTextEdit *editor, const QListWidgetItem *row)
{
    if (!editor || !row || row->text().isEmpty())
        return;
    editor->insertPlainText(row->text());
}

void setUpEditor(QPlainTextEdit *editor, const QString &objectName)
{
    editor->setObjectName(objectName);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void setUpLists(QListWidget *fields, QListWidget *functions, const QString &objectName)
{
    for (QListWidget *list : { fields, functions }) {
        list->setObjectName(objectName);
        list->setMovement(QListView::Static);
        list->setFlow(QListView::TopToBottom);
        list->setViewMode(QListView::ListMode);
    }
}

void setUpHost(QWidget *host, const QSize &size)
{
    if (!host)
        return;
    // CustomizeWindowHint with only the title and close hints leaves the window without minimize
    // or maximize buttons.
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes make the window unresizable, and the resize gives it that
    // size before it is centred.
    host->setMinimumSize(size);
    host->setMaximumSize(size);
    host->resize(size);
    DialogHostWindow::centreOverOwner(host, size);
}

} // namespace ScriptEditorParts
