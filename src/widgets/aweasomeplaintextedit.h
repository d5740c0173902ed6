#pragma once

#include <QPlainTextEdit>

class CAppSettings;

// A plain-text editor whose scroll bars carry the theme tint.
class AweasomePlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    AweasomePlainTextEdit(CAppSettings *settings, const QString &parentClassName,
                          QWidget *parent = nullptr);
};
