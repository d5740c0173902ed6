/*
 * Checks where KnPaths puts its folders inside a test home set up by TestSupport::KnHome, and that
 * private folders are closed to group and others. The temporary folder must be a real directory of
 * mode 0700. A link planted under the temporary folder's name must not be followed.
 * makePrivatePath must create each missing level with mode 0700 whatever the umask, and leave a
 * folder that already exists as it was.
 */
#include "knpaths.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_KnPaths : public QObject
{
    Q_OBJECT

private slots:
    void foldersLieInsideKnHome();
    void tempFolderIsPrivate();
    void tempFolderRefusesForeignLink();
    void privatePathCreatesFoldersClosedToOthers();
};

void tst_KnPaths::foldersLieInsideKnHome()
{
    TestSupport::KnHome home;
    QVERIFY(home.isValid());
    QVERIFY(KnPaths::dataFolder().startsWith(home.path()));
    QVERIFY(KnPaths::documentsFolder().startsWith(home.path()));
    // No trailing slash, so callers can append "/name" without doubling the separator.
    QVERIFY(!KnPaths::dataFolder().endsWith(QLatin1Char('/')));
    QCOMPARE(KnPaths::resourceFolder(), QCoreApplication::applicationDirPath() + "/kndata");
}

void tst_KnPaths::tempFolderIsPrivate()
{
    TestSupport::KnHome home;
    const QString tmp = KnPaths::tempFolder();
    QVERIFY(tmp.startsWith(home.path()));
    struct stat st;
    // lstat, not stat: if the path were a symbolic link, the mode checked would be the link's own
    // and not that of its target.
    QCOMPARE(::lstat(QFile::encodeName(tmp).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

// A link planted where the temporary folder should be must not be used:
// files written there would land wherever the link points.
void tst_KnPaths::tempFolderRefusesForeignLink()
{
    TestSupport::KnHome home;
    QTemporaryDir elsewhere;
    // The planted name is built like the one tempFolder is expected to use: a fixed prefix plus
    // the user's numeric id.
    const QString planted = home.path() + "/kntemp-files-" + QString::number(::getuid());
    QVERIFY(QFile::link(elsewhere.path(), planted));
    const QString tmp = KnPaths::tempFolder();
    QVERIFY(!tmp.isEmpty());
    QVERIFY(tmp != planted);
    QVERIFY(!QFileInfo(tmp).isSymLink());
}

namespace {

int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// Every folder it makes is 0700 whatever the umask; a folder that exists
// keeps its mode.
void tst_KnPaths::privatePathCreatesFoldersClosedToOthers()
{
    TestSupport::KnHome home;
    // With umask 022 a plain mkpath would give 0755, so 0700 below shows the modes are set
    // explicitly. The old mask is restored before any check can return early.
    const mode_t savedMask = ::umask(022);
    const QString existing = home.path() + "/shared";
    QVERIFY(QDir().mkpath(existing));
    QVERIFY(QFile::setPermissions(existing,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther));
    const QString made = existing + "/data/Tavrin/cache";
    const bool ok = KnPaths::makePrivatePath(made);
    ::umask(savedMask);
    QVERIFY(ok);
    // The existing folder keeps the 0705 set above: owner rwx and other rx.
    QCOMPARE(modeOf(existing), 0705);
    QCOMPARE(modeOf(existing + "/data"), 0700);
    QCOMPARE(modeOf(existing + "/data/Tavrin"), 0700);
    QCOMPARE(modeOf(made), 0700);
    QVERIFY(KnPaths::makePrivatePath(made)); // already there
    // A file in the way is not a folder.
    QVERIFY(TestSupport::writeFile(home.path() + "/file", "x"));
    // A path that runs through a regular file cannot be made and must report failure.
    QVERIFY(!KnPaths::makePrivatePath(home.path() + "/file/sub"));
}

QTEST_GUILESS_MAIN(tst_KnPaths)
#include "tst_knpaths.moc"
