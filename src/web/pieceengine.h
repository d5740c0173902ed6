#pragma once

#include <QJSValue>
#include <QString>

#include <memory>

class QJSEngine;
class QObject;

// A JavaScript engine for parser pieces. Its only global of the program's is
// "ROdozo": a frozen plain object whose members forward to the signals,
// slots, invokable methods and properties that the interface object declares
// itself, and to nothing it inherits (no deleteLater, no objectName), so a
// piece reaches exactly the interface and never the object behind it.
//
// Every run goes through the engine's ScriptWatchdog with a time limit. An
// engine that ran out of memory is replaced by a fresh one (its globals are
// lost).
class PieceEngine
{
public:
    // api: the interface object; not owned, it must outlive the engine and
    // should have a Qt parent.
    explicit PieceEngine(QObject *api);
    ~PieceEngine();

    // Runs code with the limit; label names the piece in the debug log (never
    // its text). A script error or a stopped run writes "Script error:" and
    // the message; failed, when given, says so. A piece that calls back into
    // the program, which runs another piece, is still bound by its own limit.
    // The result is the piece's to convert only when it is no object: an
    // object's conversion runs the piece's code outside any limit.
    QJSValue run(const QString &code, const QString &label, int limitMs, bool *failed = nullptr);

    // Evaluates a script file (bytes up to the first NUL, as Latin-1) with
    // its path as file name.
    QJSValue evaluateFile(const QString &path, int limitMs);

    QJSEngine *engine() const { return m_engine.get(); }

    // The names "ROdozo" offers: methods first, then properties.
    QStringList interfaceNames() const;

private:
    void build();

    QObject *m_api;
    std::unique_ptr<QJSEngine> m_engine;
};
