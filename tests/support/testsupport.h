#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Helpers shared by the tests.
namespace TestSupport {

// A temporary folder that also becomes KN_HOME for the lifetime of the
// object, so that every folder the program derives lies inside it.
class KnHome
{
public:
    KnHome();
    ~KnHome();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Writes bytes to a file, creating missing parent folders. Returns success.
bool writeFile(const QString &path, const QByteArray &bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace TestSupport
