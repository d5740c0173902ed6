#pragma once

#include "dialoghostwindow.h"
#include "scriptstruct.h"

#include <QList>
#include <QString>

class AweasomeComboBox;
class CDataFile;
class QFrame;
class QPushButton;
class QTimer;
class ScrollArea;

// "Parser Settings": one row per parser output, its name and a list of the
// database's fields that can receive it ("None" for none). Building the
// window reads the stored mapping and merges in the outputs of the current
// parser (ParserMapping); destroying it writes every row's choice back to the
// database's property map, whether or not it was shown. Nothing here marks
// the database modified.
class CParserSettings : public DialogHostWindow
{
    Q_OBJECT

public:
    struct Row
    {
        QString name;
        AweasomeComboBox *list = nullptr;
        int type = -1;
    };

    // The delay after which the vertical scroll bar may appear.
    static constexpr int ScrollBarDelayMs = 400;

    // text: the parser's selection text; updater selects the second mapping.
    CParserSettings(CDataFile *data, const QString &text, QWidget *parent, bool updater);
    ~CParserSettings() override;

    // The merged entries, one per row, with the stored (not the chosen) field.
    const QList<parserField> &entries() const { return m_entries; }
    const QList<Row> &rows() const { return m_rows; }
    QString key() const { return m_key; }
    // Shown rows.
    int shownRows() const;

    // The window's size for shown rows on a screen whose available height is
    // availableHeight (its maximum height is the same).
    static QSize windowSize(int shownRows, int availableHeight);
    // Sizes the window by that rule.
    void fitToHeight(int availableHeight);

public slots:
    void enableVerticalScrollBar();

private:
    void buildRows();
    void buildWindow();

    CDataFile *m_data;
    QList<parserField> m_entries;
    QList<Row> m_rows;
    QString m_key;
    ScrollArea *m_scrollArea = nullptr;
    QFrame *m_frame = nullptr;
    QPushButton *m_doneButton = nullptr;
    QTimer *m_scrollBarTimer = nullptr;
};

// The idName of the first entry named name; a null text when none is.
QString getIdField(CParserSettings *settings, const QString &name);
