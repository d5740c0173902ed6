#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>

class CInterfaceScriptDB;

// The three calls a statistics script may make, forwarded to the interface
// that owns this object. Scripts never see it directly: "DB" is a plain
// script object whose functions call these.
class ScriptDBAccess : public QObject
{
    Q_OBJECT

public:
    explicit ScriptDBAccess(CInterfaceScriptDB *owner);

    Q_INVOKABLE void outRes(double output);
    Q_INVOKABLE double getItemNumber(const QString &field, int index);
    Q_INVOKABLE QString getItemString(const QString &field, int index);
    Q_INVOKABLE QJSValue fieldTotal(int field);

private:
    CInterfaceScriptDB *m_owner;
};
