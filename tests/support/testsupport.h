#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// Helpers shared by the tests.
namespace TestSupport {

// A temporary folder that also becomes KN_HOME for the lifetime of the
// object, so that every folder the program derives lies inside it. While it
// lives, the addresses of every outside service (the maker's servers,
// Colnect, Amazon, the web search, the map service and the marketplaces)
// point at a closed port on 127.0.0.1, Dropbox included (with a test
// application key in KN_DROPBOX_APP_KEY), and KN_VONDREL_PATH is unset, so that
// nothing a test builds reaches the outside or starts another program; tests
// of those services set the variables they need after making it. All are
// restored when it goes.
class KnHome
{
public:
    KnHome();
    ~KnHome();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // The address every outside service gets: nothing listens there.
    static QByteArray closedAddress();
    // The variables pointed at closedAddress.
    static QList<QByteArray> serviceVariables();

private:
    struct SavedVariable
    {
        QByteArray name;
        QByteArray value;
        bool wasSet = false;
    };
    void saveAndSet(const QByteArray &name, const QByteArray *value);

    QTemporaryDir m_dir;
    QList<SavedVariable> m_saved;
};

// Writes bytes to a file, creating missing parent folders. Returns success.
bool writeFile(const QString &path, const QByteArray &bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

// Under the leak check, the block holding text is not reported as leaked.
// For a text a library keeps a reference to that it can never drop: the
// script engine is built without exception support, so an allocation
// failure inside it skips the destructors of its frames, and the script
// being compiled keeps its source text for good. Nothing in other builds.
void keepPastEngineFailure(const QString &text);

// File permissions do not bind the super-user, and the suite runs as root on
// CI. A case about a file it may not read or write calls this first: as root
// it runs the current test function (and data row) again in a child process
// of this test as the unprivileged user "nobody" and returns true, with
// *passed telling whether the child passed and *output holding what it
// printed; the caller then ends the case with that verdict. As anyone else it
// returns false and the case runs here.
bool rerunUnprivileged(bool *passed, QString *output);

} // namespace TestSupport
