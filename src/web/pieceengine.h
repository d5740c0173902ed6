#pragma once

#include <QJSValue>
#include <QString>
#include <QStringList>

#include <memory>

class QJSEngine;
class QObject;
class ScriptHost;

// Runs parser pieces in a script helper process (ScriptHost), one engine per
// PieceEngine, so that a piece that crashes the engine, runs away inside one
// native step or allocates without end ends only that helper. Its only
// global of the program's is "ROdozo": a frozen plain object, built in the
// helper, whose members forward through host calls to the signals, slots,
// invokable methods and properties that the interface object declares
// itself, and to nothing it inherits (no deleteLater, no objectName), so a
// piece reaches exactly the interface and never the object behind it.
// Arguments cross as plain data (objects as maps and lists) and are given
// to the interface's methods converted to their parameter types.
//
// A piece's call into the program may run another piece: it runs in the
// same engine, nested in the calling one, and each is bound by its own
// limit. The whole time of a piece run from the program, what its calls
// take and the pieces they run (in any engine) included, is bounded by
// WebLimits::pieceWholeMs(): past it the piece is stopped, its calls' waits
// end and no further piece runs until it has ended. What the pieces keep
// in their globals is lost when the helper is replaced (a piece crashed it,
// ran past its limit in a native step, or took more memory than it may).
class PieceEngine
{
public:
    // api: the interface object; not owned, it must outlive the engine and
    // should have a Qt parent.
    explicit PieceEngine(QObject *api);
    ~PieceEngine();

    // Runs code with the limit; label names the piece in the debug log (never
    // its text). A script error or a stopped run writes "Script error:" and
    // the message; failed, when given, says so. The result is a primitive
    // (an object's stays in the helper: undefined here).
    QJSValue run(const QString &code, const QString &label, int limitMs, bool *failed = nullptr);

    // Evaluates a script file (bytes up to the first NUL, as Latin-1) with
    // its path as file name.
    QJSValue evaluateFile(const QString &path, int limitMs);

    // The names "ROdozo" offers: methods first, then properties.
    QStringList interfaceNames() const;

    // What is left of the whole time of the pieces running now, in ms (0
    // once it is spent); -1 while no piece runs. A wait in a piece's call
    // ends by then.
    static int wholeTimeLeftMs();
    // waitMs, cut to what is left of the whole time of the pieces running.
    static int waitWithinWholeTime(int waitMs);

private:
    class Bridge;

    QObject *m_api;
    std::unique_ptr<Bridge> m_bridge;
    std::unique_ptr<ScriptHost> m_host;
};
