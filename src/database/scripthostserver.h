#pragma once

#include "scripthostprotocol.h"

#include <QByteArray>
#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVector>

#include <deque>
#include <memory>

class QJSEngine;
class ScriptWatchdog;

// The script helper's side of ScriptHost: one engine, the runs the program
// sends and their results, and the host calls of running scripts. Its whole
// process is given over to it (knscripthost's main).
class ScriptHostServer : public QObject
{
    Q_OBJECT

public:
    // fd: the socket to the program; shared: the page both see;
    // memoryLimitBytes: what runs may grow the helper by over what its fresh
    // engine holds.
    ScriptHostServer(int fd, ScriptHostProtocol::Shared *shared, qint64 memoryLimitBytes);
    ~ScriptHostServer() override;

    // Serves the program until it closes the socket. The exit status.
    int serve();

    // The host call a script makes through the object its interface was
    // installed with.
    // Arguments cross as primitives; an object only as its kind. While the
    // program answers, it may run further scripts here (nested runs).
    Q_INVOKABLE QJSValue call(const QString &name, const QJSValue &arguments);
    // As call, but objects cross as their plain data (Value::Variant).
    Q_INVOKABLE QJSValue callWithData(const QString &name, const QJSValue &arguments);
    // For the installs: function is called at the start of every run, once
    // its globals are set and before its script, within the run's limit
    // (for an interface that keeps what it fetched for one run only).
    Q_INVOKABLE void onRun(const QJSValue &function);

private:
    struct Setter
    {
        QJSValue function;
        QJSValueList arguments;
    };

    QJSValue hostCall(const QString &name, const QJSValue &arguments, bool withData);
    void makeEngine();
    void install(const QString &script);
    bool readMore(bool wait);
    void handle(const QByteArray &frame);
    void runGroup(const QByteArray &frame);
    QJSValue toScript(const ScriptHostProtocol::Value &value);
    Setter &setterFor(const QVector<quint32> &names);
    void clearSetters();
    void flushResults();
    void limitAddressSpace();

    int m_fd;
    ScriptHostProtocol::Shared *m_shared;
    qint64 m_memoryLimit;
    std::unique_ptr<QJSEngine> m_engine;
    ScriptWatchdog *m_watchdog = nullptr;
    QJSValue m_global;
    QJSValueList m_runHooks;
    QStringList m_installs;
    QHash<quint32, QString> m_scripts;
    QHash<quint32, QString> m_names;
    QHash<QVector<quint32>, Setter> m_setters;
    // The setter found last and its names (a node of m_setters).
    QVector<quint32> m_lastSetterNames;
    Setter *m_lastSetter = nullptr;
    ScriptHostProtocol::FrameReader m_reader;
    std::deque<QByteArray> m_queued; // frames read while a host call waited
    qint64 m_budgetLeftNs = 0; // 0: the runs have no shared budget
    // The frame of the results not sent yet (its type and count are
    // written when it goes).
    QByteArray m_results;
    quint32 m_resultCount = 0;
    qint64 m_firstResultNs = 0;
    bool m_addressSpaceLimited = false;
    bool m_closed = false;
};
