/*
 * Builds a plain-text editor and passes both of its scroll bars to ScrollArea's stylesheet helper,
 * together with the given settings and parent class name.
 */
#include "aweasomeplaintextedit.h"

#include "scrollarea.h"

#include <QScrollBar>

AweasomePlainTextEdit::AweasomePlainTextEdit(CAppSettings *settings, const QString &parentClassName,
                                             QWidget *parent)
    : QPlainTextEdit(parent)
{
    ScrollArea::setScrollBarStylesheet(verticalScrollBar(), settings, parentClassName);
    ScrollArea::setScrollBarStylesheet(horizontalScrollBar(), settings, parentClassName);
}
