#pragma once

#include "userwaitdialog.h"

class AweasomeCheckBox;
class CDataFile;
class CheckBoxCEListWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// Replaces a text by another in the ticked String and Text fields of every
// item of the open database. One row per such field, in template order,
// with the field's identifier as its tool tip. Done reports the number of
// replacements made and ends accepted when there was at least one; the
// caller then refreshes the views. Every run starts empty and unticked.
class CReplaceFieldDialog : public UserWaitDialog
{
    Q_OBJECT

public:
    CReplaceFieldDialog(CDataFile *dataFile, QWidget *parent);

    CDataFile *m_pDataFile = nullptr;
    CheckBoxCEListWidget *m_pFieldList = nullptr;
    QLabel *m_pReplaceLabel = nullptr;
    QLabel *m_pReplaceWithLabel = nullptr;
    QLineEdit *m_pSearchEdit = nullptr;
    QLineEdit *m_pReplacementEdit = nullptr;
    AweasomeCheckBox *m_pCaseCheckBox = nullptr;
    QPushButton *m_pDoneButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;

public slots:
    void OnOk();
    void OnCancel();

private:
    void fillFieldList();
    void placeWidgets();
    void message(const QString &text);
};
