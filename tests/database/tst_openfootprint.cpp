#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "dbfixtures.h"
#include "opendatabase.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

// What an open leaves in a fresh process besides the collection: no code
// that only later work needs. A library once loaded stays, and saving the
// fixture already loads some, so the open runs in a child process: this
// executable started again with the file to open in KN_FOOTPRINT_OPEN.
class tst_OpenFootprint : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(openStore()); }
    void cleanup() { close(); }
    void openReadsTheIconWithoutImageFormatPlugins();
    void settingsReadTheirPicturesWithoutImageFormatPlugins();
};

namespace {

const char childVariable[] = "KN_FOOTPRINT_OPEN";
const char settingsChildVariable[] = "KN_FOOTPRINT_SETTINGS";

// The image format plugins (Qt's GIF, JPEG, TIFF... readers and the
// libraries under them) mapped into this process.
QStringList imageFormatPluginsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("(no /proc/self/maps)") };
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/"))
            found << QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
    }
    found.removeDuplicates();
    return found;
}

// Child: opens the file, then prints its item count, its icon's size and
// one line per image format plugin loaded. Without settings, which load
// pictures of their own when the program's resources are beside it; 1 when
// a plugin was loaded before the open.
int openInChild(const QString &path)
{
    if (!imageFormatPluginsLoaded().isEmpty())
        return 1;
    CDataFile db(nullptr, nullptr, false);
    if (db.loadFromFile(path) != 0)
        return 2;
    QTextStream out(stdout);
    out << db.doc.lines.size() << ' ' << db.doc.icon.width() << 'x' << db.doc.icon.height()
        << '\n';
    for (const QString &plugin : imageFormatPluginsLoaded())
        out << plugin << '\n';
    return 0;
}

// Child: makes the program's settings, which read the pictures of its
// resources, then prints whether they found one and one line per image
// format plugin loaded; 1 when a plugin was loaded before.
int settingsInChild()
{
    if (!imageFormatPluginsLoaded().isEmpty())
        return 1;
    CAppSettings settings;
    QTextStream out(stdout);
    out << (settings.style->iconShowOn().isNull() ? "no pictures" : "pictures") << '\n';
    for (const QString &plugin : imageFormatPluginsLoaded())
        out << plugin << '\n';
    return 0;
}

// Not a case run afresh (TestSupport::runCaseAfresh): the child runs a main
// of its own and prints lines the test compares, its warnings kept apart.
QStringList runChild(const char *variable, const QString &value)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(variable), value);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForFinished(TestSupport::eventWait(60000)) || child.exitCode() != 0)
        return { QStringLiteral("child failed: %1").arg(child.exitCode()) };
    return QString::fromLocal8Bit(child.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The icon in the file is always a PNG, which Qt reads by itself; asking
// every image format plugin whether it knows the bytes loaded a dozen
// libraries (more than a megabyte of code) into every process that opened a
// collection.
void tst_OpenFootprint::openReadsTheIconWithoutImageFormatPlugins()
{
    db = newDatabase();
    DbFixtures::fillSampleDatabase(*db, 3, false);
    const QString path = home->filePath(QStringLiteral("Docs/Icon.skn"));
    QVERIFY(db->saveToFile(path));

    QStringList lines = runChild(childVariable, path);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.takeFirst(), QStringLiteral("3 8x8"));
    QCOMPARE(lines, QStringList());
}

// The program's pictures are PNG files too: the settings every start makes
// read them without the plugins, which nothing on the way to the first
// window needs.
void tst_OpenFootprint::settingsReadTheirPicturesWithoutImageFormatPlugins()
{
    QStringList lines = runChild(settingsChildVariable, QStringLiteral("1"));
    QVERIFY(!lines.isEmpty());
    // The build copies the resources beside every test.
    QCOMPARE(lines.takeFirst(), QStringLiteral("pictures"));
    QCOMPARE(lines, QStringList());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(settingsChildVariable)) {
        QGuiApplication app(argc, argv);
        return settingsInChild();
    }
    QCoreApplication app(argc, argv);
    const QString path = qEnvironmentVariable(childVariable);
    if (!path.isEmpty())
        return openInChild(path);
    tst_OpenFootprint test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "sanitizerslowdown.h"
#include "tst_openfootprint.moc"
