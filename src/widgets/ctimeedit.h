#pragma once

#include <QTimeEdit>

class CLineEdit;

// The time editor of the entry form. It takes part in the form's mass-edit
// marking (dynamic property "isMassEdit" on the editor): in mass edit a
// changed time marks it "true|edited", and a left click with the Control key
// held marks it "true" again.
class CTimeEdit : public QTimeEdit
{
    Q_OBJECT

public:
    // modifierFlag: the form's flag, true while the Control key is held; may
    // be null.
    CTimeEdit(bool *modifierFlag, QWidget *parent = nullptr);

    CLineEdit *markedLineEdit() const { return lineEditMarked; }

signals:
    void focusOut();

public slots:
    void slotDataSet();
    void focusOutEvent(QFocusEvent *event) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool modifierHeld() const { return modifierFlag && *modifierFlag; }

    bool *modifierFlag = nullptr;
    CLineEdit *lineEditMarked = nullptr;
};
