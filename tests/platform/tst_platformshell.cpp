#include "knpaths.h"
#include "platformshell.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

// A program that writes its arguments, one a line, to the file beside it and
// then sleeps for the given seconds (holding none of the test's output, so
// that a sleep left behind by a killed script keeps no one waiting).
QString writeArgumentsScript(const QString &folder, int sleepSeconds)
{
    const QString path = folder + QStringLiteral("/tool with 'quotes' \"and\" spaces.sh");
    const QByteArray script = "#!/bin/sh\n"
                              "out=\"$(dirname \"$0\")/arguments.txt\"\n"
                              ": > \"$out.part\"\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                              "mv \"$out.part\" \"$out\"\n"
                              "sleep "
        + QByteArray::number(sleepSeconds) + " </dev/null >/dev/null 2>&1\n";
    if (!TestSupport::writeFile(path, script))
        return QString();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                              | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class tst_PlatformShell : public QObject
{
    Q_OBJECT

private slots:
    void updateImageGoesToTheDownloadFolder()
    {
        TestSupport::KnHome home;
        const QString folder = KnPaths::downloadFolder();
        QCOMPARE(folder, home.path() + QStringLiteral("/Downloads"));

        const QString first = home.filePath(QStringLiteral("tmp1"));
        QVERIFY(TestSupport::writeFile(first, "image one"));
        PlatformShell::UpdateImageHandOver a
            = PlatformShell::installUpdateImage(first, QStringLiteral("Setup.dmg"));
        QVERIFY(!a.installed);
        QCOMPARE(a.location, folder + QStringLiteral("/Setup.dmg"));
        QCOMPARE(TestSupport::readFile(a.location), QByteArray("image one"));
        QVERIFY(!QFileInfo::exists(first));

        // A taken name is never overwritten.
        const QString second = home.filePath(QStringLiteral("tmp2"));
        QVERIFY(TestSupport::writeFile(second, "image two"));
        PlatformShell::UpdateImageHandOver b
            = PlatformShell::installUpdateImage(second, QStringLiteral("Setup.dmg"));
        QCOMPARE(b.location, folder + QStringLiteral("/Setup (2).dmg"));
        QCOMPARE(TestSupport::readFile(a.location), QByteArray("image one"));
        QCOMPARE(TestSupport::readFile(b.location), QByteArray("image two"));

        // A name that is no plain file name is refused and the file stays.
        const QString third = home.filePath(QStringLiteral("tmp3"));
        QVERIFY(TestSupport::writeFile(third, "image three"));
        QVERIFY(PlatformShell::installUpdateImage(third, QStringLiteral("..")).location.isEmpty());
        QVERIFY(QFileInfo::exists(third));
    }

    void runningProgramIsFoundAndShortRunsEnd()
    {
        QTemporaryDir dir;
        // Each start sleeps far longer than any wait of the test.
        const QString script = writeArgumentsScript(dir.path(), 120);
        QVERIFY(!script.isEmpty());
        QVERIFY(!PlatformShell::isExecutableRunning(script));
        QVERIFY(!PlatformShell::isExecutableRunning(dir.filePath(QStringLiteral("missing"))));

        QProcess running;
        running.start(script, { QStringLiteral("first") });
        QVERIFY(running.waitForStarted(TestSupport::eventWait(5000)));
        QTRY_VERIFY(PlatformShell::isExecutableRunning(script));
        const QString written = dir.filePath(QStringLiteral("arguments.txt"));
        QTRY_COMPARE(TestSupport::readFile(written), QByteArray("first\n"));
        QVERIFY(QFile::remove(written));

        // A second start while it runs is ended after the short wait, and its
        // arguments arrive whole. Had it been waited for to its end, the
        // first start, which sleeps as long and began before it, would have
        // ended too.
        const QStringList arguments = { dir.filePath(QStringLiteral("a b \"c\" 'd'.jpg")),
                                        QStringLiteral("/SELALL") };
        QVERIFY(PlatformShell::runBriefly(script, arguments, TestSupport::eventWait(5000),
                                          TestSupport::eventWait(1000)));
        QCOMPARE(running.state(), QProcess::Running);
        QCOMPARE(TestSupport::readFile(written),
                 (arguments.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());

        running.kill();
        running.waitForFinished(TestSupport::eventWait(5000));
        QTRY_VERIFY(!PlatformShell::isExecutableRunning(script));
        QVERIFY(!PlatformShell::runBriefly(dir.filePath(QStringLiteral("missing")), {}, 1000, 100));
    }
};

QTEST_GUILESS_MAIN(tst_PlatformShell)
#include "tst_platformshell.moc"
