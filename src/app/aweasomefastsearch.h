#pragma once

#include <QWidget>

class AweasomeLineEdit;
class AweasomePushButton;
class CAppSettings;
class CDataFile;
class QHBoxLayout;

// The ribbon's search field: a search button, an underlined line edit and a
// clear button in one row. It only edits text and shows its clear button
// while the field holds text; the workspace listens to the line edit's
// textEdited and runs the search.
class AweasomeFastSearch : public QWidget
{
    Q_OBJECT
public:
    AweasomeFastSearch(CDataFile *dataFile, QWidget *parent = nullptr);

    AweasomePushButton *getAwesomeBtn_search() const { return m_pSearchButton; }
    AweasomePushButton *getClearButton() const { return m_pClearButton; }

    QHBoxLayout *m_pSearchLayout = nullptr;
    AweasomePushButton *m_pSearchButton = nullptr;
    AweasomeLineEdit *m_pLineEdit = nullptr;
    AweasomePushButton *m_pClearButton = nullptr;
    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;

signals:
    // Emitted by OnClear with an empty text; it reaches the line edit's
    // textEdited, so listeners hear a clear as they hear an edit.
    void update(const QString &str);

public slots:
    void OnClear();
    void OnTextEdited(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
