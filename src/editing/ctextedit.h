#pragma once

#include "aweasomeplaintextedit.h"

class CDataFile;

// The editor of Text fields. Files dropped on it become link lines at the
// end of the current line: copied into the database's "custom-files" folder
// ("custom-files:///" + the encoded file name) or linked where they lie
// ("file:///" + the encoded absolute path), as the copy-or-link preference
// or the user's answer decides. It also takes part in the mass-edit marking
// through its "isMassEdit" property.
class CTextEdit : public AweasomePlainTextEdit
{
    Q_OBJECT

public:
    // commandKey: the form's Control flag or null; dataFile: the open
    // database (its folder, file name and settings).
    CTextEdit(bool *commandKey, const QString &parentClassName, QWidget *parent,
              CDataFile *dataFile);

    // The folder copied files go to: the database's image folder +
    // "/custom-files/". Empty without a saved database.
    QString customFilesFolder() const;
    // The link texts of a copied file and of a file linked in place.
    static QString copiedLink(const QString &fileName);
    static QString linkedLink(const QString &absolutePath);

    // True to copy, false to link; sets cancelled when the question is
    // closed. Asks only when the preference is 0.
    bool qIsCopy(bool &cancelled);

    // The most characters typing and pasting may bring the text to; 0 for
    // no limit. A longer text set by the program stays whole: the user can
    // then shorten it but not add to it.
    void setMaxLength(int length) { m_maxLength = qMax(0, length); }
    int maxLength() const { return m_maxLength; }

signals:
    void focusOut();

public slots:
    void slotEditText();
    void ready();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    bool isMarked() const;
    void setMark(const QString &mark);
    bool commandKeyDown() const { return m_commandKey && *m_commandKey; }
    // Copies one file into the folder and inserts its link; false when it
    // could not, a box says why and no link goes in.
    void copyIn(const QString &path, const QString &folder);
    // How many characters may still go in in place of the selection;
    // a large number without a limit.
    int room() const;

    bool *m_commandKey = nullptr;
    CDataFile *m_dataFile = nullptr;
    int m_maxLength = 0;
};
