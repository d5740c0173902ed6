// The removal of a marked folder through handles: what it leaves in place.

#include "handleremoval.h"
#include "logcapture.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString markerName = QStringLiteral(".kn-export-stage");
const QByteArray markerText = "kn-export-stage\n/somewhere/export\n";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
}

using TestSupport::filesUnder;

bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Why the process has no mount namespace of its own, empty when it has.
QString noPrivateMounts;
// Whether the kernel refused to make one, as a container may refuse even the
// super-user: the cases then skip.
bool namespaceRefused = false;

// Gives the process a mount namespace of its own, so that the tests mount
// file systems without touching the machine's: within a user namespace
// (also without being the super-user), else as the super-user. Called
// while the process has one thread, as a user namespace needs.
QString enterPrivateMounts()
{
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray gid = QByteArray::number(::getgid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", "0 " + uid + " 1")
            || !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
            return QStringLiteral("the user namespace maps no ids: ")
                + QString::fromLocal8Bit(strerror(errno));
    } else {
        const QString userRefusal = QString::fromLocal8Bit(strerror(errno));
        if (::unshare(CLONE_NEWNS) != 0) {
            namespaceRefused = true;
            return QStringLiteral("no mount namespace can be made: %1 (in a user namespace: %2)")
                .arg(QString::fromLocal8Bit(strerror(errno)), userRefusal);
        }
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("the mounts cannot be made private: ")
            + QString::fromLocal8Bit(strerror(errno));
    return QString();
}

} // namespace

class TestHandleRemoval : public QObject
{
    Q_OBJECT

private slots:
    void privateMountsAreMadeWhereTheMachineAllows();
    void otherFileSystemsInsideStay_data();
    void otherFileSystemsInsideStay();
};

// The cases below skip where the process got no mount namespace of its own;
// where the plain way to one works, it must have got one, or they would stop
// running without a failure.
void TestHandleRemoval::privateMountsAreMadeWhereTheMachineAllows()
{
    const QString plainRefusal = TestSupport::namespacesRefused({ QStringLiteral("-m") });
    if (!plainRefusal.isEmpty())
        QSKIP(qPrintable(QStringLiteral("this machine makes no mount namespace: ") + plainRefusal));
    QVERIFY2(noPrivateMounts.isEmpty(),
             qPrintable(QStringLiteral("the plain way works, but the test got none: ")
                        + noPrivateMounts));
}

// Another file system mounted inside the folder (a tmpfs, or a bind mount
// of a folder of the same device, whose device number is the folder's
// own): nothing in it goes, the folders holding it and the marker stay,
// and the log says so once; the rest of the folder goes.
void TestHandleRemoval::otherFileSystemsInsideStay_data()
{
    QTest::addColumn<QString>("at"); // the mount point, under the folder
    QTest::addColumn<bool>("bind"); // a bind mount, else a tmpfs

    QTest::newRow("a tmpfs among the pictures") << QStringLiteral("items/images/more") << false;
    QTest::newRow("a tmpfs at the top") << QStringLiteral("more") << false;
    QTest::newRow("a folder of the same device bound among the pages")
        << QStringLiteral("items/photos") << true;
}

void TestHandleRemoval::otherFileSystemsInsideStay()
{
    QFETCH(QString, at);
    QFETCH(bool, bind);
    if (!noPrivateMounts.isEmpty() && (namespaceRefused || ::geteuid() != 0))
        QSKIP(qPrintable(noPrivateMounts));
    QVERIFY2(noPrivateMounts.isEmpty(), qPrintable(noPrivateMounts));
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("copy"));
    QVERIFY(writeFile(folder + QLatin1Char('/') + markerName, markerText));
    for (const char *name : { "index.html", "items/item1.html", "items/images/thumb1.jpg" })
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(name), "export"));
    const QString point = folder + QLatin1Char('/') + at;
    QVERIFY(QDir().mkpath(point));
    const QByteArray pointName = QFile::encodeName(point);
    if (bind) {
        const QString source = base.filePath(QStringLiteral("source"));
        QVERIFY(QDir().mkpath(source));
        QCOMPARE(::mount(QFile::encodeName(source).constData(), pointName.constData(), nullptr,
                         MS_BIND, nullptr),
                 0);
    } else {
        QCOMPARE(::mount("none", pointName.constData(), "tmpfs", 0, "size=1m"), 0);
    }
    const auto unmount
        = qScopeGuard([&pointName] { ::umount2(pointName.constData(), MNT_DETACH); });
    for (int i = 0; i < 20; ++i)
        QVERIFY(writeFile(point + QStringLiteral("/sub/file%1").arg(i), "mounted"));
    QVERIFY(writeFile(point + QStringLiteral("/top.txt"), "mounted"));
    const QStringList mounted = filesUnder(point);

    const LogCapture log("kn.reports");
    const HandleRemoval::Result result
        = HandleRemoval::remove({ folder, markerName, markerText, {} }, {});
    QCOMPARE(int(result), int(HandleRemoval::Result::Left));
    QCOMPARE(filesUnder(point), mounted);
    QStringList rest = filesUnder(folder);
    for (const QString &file : mounted)
        rest.removeOne(at + QLatin1Char('/') + file);
    QCOMPARE(rest, QStringList { markerName });
    QCOMPARE(log.count(QStringLiteral("another file system is mounted there")), 1);
}

int main(int argc, char *argv[])
{
    // Before any thread is made.
    noPrivateMounts = enterPrivateMounts();
    QCoreApplication app(argc, argv);
    TestHandleRemoval test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_handleremoval.moc"
