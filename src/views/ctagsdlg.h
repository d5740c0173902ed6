#pragma once

#include "dialoghostwindow.h"

#include <QDialog>
#include <QWidget>

class AweasomeTreeWidget;
class CAppSettings;
class CDataFile;
class QPushButton;

// The tags filter dialog "Show items with Tags": one checkable branch per
// Category, Fixed Category and Tags field with the values the items carry
// and their counts. "Done" writes the choice into the field definitions and
// the database's switch; a field whose values are all or none checked does
// not filter.
class CTagsDlg : public QWidget
{
    Q_OBJECT

public:
    CTagsDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    void updateList();
    void applyTagsToDB();

    AweasomeTreeWidget *tree() const { return m_pTree; }
    QPushButton *clearButton() const { return m_pClear; }
    QPushButton *doneButton() const { return m_pDone; }

public slots:
    // "Clear": unchecks every branch and with it every value.
    void OnAll();
    // "Done": applies the choice and closes the window.
    void OnNone();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initStyle();

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    AweasomeTreeWidget *m_pTree = nullptr;
    QPushButton *m_pClear = nullptr;
    QPushButton *m_pDone = nullptr;
};

// The tags filter's window. Escape, Return and Enter do nothing.
class CTagsDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CTagsDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CTagsDlg *content() const { return m_content; }

private:
    CTagsDlg *m_content = nullptr;
};
