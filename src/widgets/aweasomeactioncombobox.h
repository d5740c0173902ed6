#pragma once

#include "aweasomeaction.h"

// An item of a drop-down combo: a menu row without glyph that knows its
// position in the combo and can carry a title in two parts (a beginning
// that may be shortened and an end that is always shown).
class AweasomeActionComboBox : public AweasomeAction
{
    Q_OBJECT

public:
    AweasomeActionComboBox(const QString &text, const QFont &font, QWidget *parent = nullptr);

    // On: triggered() also emits signalTriggered_(this), through exactly one
    // connection however often it is switched on. Off: removes it.
    void setEmitOwnTrigger(bool emitOwn);

    int getIndex() const { return index; }
    void setIndex(int index_) { index = index_; }
    QString getTitleBegin() const { return titleBegin; }
    void setTitleBegin(const QString &text) { titleBegin = text; }
    QString getTitleEnd() const { return titleEnd; }
    void setTitleEnd(const QString &text) { titleEnd = text; }

signals:
    void signalTriggered_(AweasomeActionComboBox *item);

public slots:
    void emitThislTriggered();

private:
    static constexpr int kOwnTriggerOn = 2423;

    int ownTrigger = -1;
    int index = 0;
    QString titleBegin;
    QString titleEnd;
};
