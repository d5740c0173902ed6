#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dbfixtures.h"
#include "opendatabase.h"
#include "testsupport.h"

#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using C = CDataFile;

namespace {

// Lowers the largest file this process may write for its lifetime, which
// makes writes fail the way a full disk does.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isActive() const { return m_ok; }

private:
    rlimit m_saved {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// A thumbnail file name: prefix, a hash, the picture id in 16 hex digits.
QString thumbName(const QString &prefix, quint64 id)
{
    return prefix + QStringLiteral("0123456789abcdef0123456789abcdef")
        + QStringLiteral("%1").arg(id, 16, 16, QLatin1Char('0'));
}

} // namespace

class TestDatabaseFileSave : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    QString path;

    QString docName(const QString &file)
    {
        C::sDBFile preview;
        return C::loadDBPreview(file, preview, QString()) ? preview.docName : QString();
    }

private slots:
    void init()
    {
        QVERIFY(open());
        DbFixtures::fillSampleDatabase(*db, 3, false);
        path = home->filePath(QStringLiteral("Docs/Stamps.skn"));
    }
    void cleanup() { close(); }

    void saveKeepsOnePreviousVersion()
    {
        db->doc.docName = QStringLiteral("First");
        QVERIFY(db->saveToFile(path));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
        QVERIFY(!QFile::exists(path + QStringLiteral(".000")));
        db->doc.docName = QStringLiteral("Second");
        QVERIFY(db->saveToFile(path));
        db->doc.docName = QStringLiteral("Third");
        QVERIFY(db->saveToFile(path));
        QCOMPARE(docName(path), QStringLiteral("Third"));
        QCOMPARE(docName(path + QStringLiteral(".000")), QStringLiteral("Second"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));

        // What was written opens as it was saved.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        C reopened(storage.get(), settings.get(), false);
        QCOMPARE(
            reopened.load(in, QFileInfo(path).absolutePath() + QLatin1Char('/'), path, nullptr), 0);
        QCOMPARE(reopened.doc.lines.size(), 3);
    }

    void failedSaveLeavesOldFileIntact_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("temporary name is a folder") << QStringLiteral("tmp folder");
        QTest::newRow("disk full") << QStringLiteral("disk full");
    }
    void failedSaveLeavesOldFileIntact()
    {
        QFETCH(QString, obstacle);
        db->doc.docName = QStringLiteral("Good");
        QVERIFY(db->saveToFile(path));
        QVERIFY(TestSupport::writeFile(path + QStringLiteral(".000"), "previous"));
        const QByteArray good = TestSupport::readFile(path);
        db->doc.docName = QStringLiteral("Never written");

        bool saved = true;
        if (obstacle == QLatin1String("tmp folder")) {
            QVERIFY(QDir().mkpath(path + QStringLiteral(".tmp")));
            saved = db->saveToFile(path);
            QVERIFY(QFileInfo(path + QStringLiteral(".tmp")).isDir());
        } else {
            FileSizeLimit limit(1024);
            QVERIFY(limit.isActive());
            saved = db->saveToFile(path);
        }
        QVERIFY(!saved);
        QCOMPARE(TestSupport::readFile(path), good);
        QCOMPARE(TestSupport::readFile(path + QStringLiteral(".000")), QByteArray("previous"));
        if (obstacle != QLatin1String("tmp folder"))
            QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
    }

    void saveOverFolderIsRefused()
    {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!db->saveToFile(path));
        QVERIFY(QFileInfo(path).isDir());
    }

    // A link left under the temporary name must not make the save write
    // through it into another file.
    void staleTemporaryLinkIsNotFollowed()
    {
        const QString elsewhere = home->filePath(QStringLiteral("elsewhere.txt"));
        QVERIFY(TestSupport::writeFile(elsewhere, "untouched"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::link(elsewhere, path + QStringLiteral(".tmp")));
        QVERIFY(db->saveToFile(path));
        QCOMPARE(TestSupport::readFile(elsewhere), QByteArray("untouched"));
        QCOMPARE(docName(path), QStringLiteral("Sample collection"));
    }

    void saveRemovesStaleThumbnails()
    {
        QVERIFY(db->saveToFile(path));
        const QString cache = storage->getSettings()->getCacheFolder();
        QVERIFY(!cache.isEmpty() && QFileInfo(cache).isDir());
        // Items reference the pictures 7 and 12; the template record's
        // pictures do not count.
        db->doc.defLine->setListIdNameImg(6, { idNameImg(99, QStringLiteral("t")) },
                                          QStringLiteral("images"));
        const QStringList kept
            = { thumbName(QStringLiteral("ij"), 7), thumbName(QStringLiteral("ij"), 12),
                thumbName(QStringLiteral("i"), 0x10000000cULL), // low 32 bits: 12
                QStringLiteral("x-not-a-thumbnail") };
        const QStringList removed
            = { thumbName(QStringLiteral("ij"), 99), thumbName(QStringLiteral("it"), 7),
                QStringLiteral("ij-no-id") };
        for (const QString &name : kept + removed)
            QVERIFY(TestSupport::writeFile(cache + name, "t"));
        QVERIFY(QDir(cache).mkdir(thumbName(QStringLiteral("ij"), 5)));

        QVERIFY(db->saveToFile(path, false, true));
        for (const QString &name : removed)
            QVERIFY2(QFile::exists(cache + name), qPrintable(name)); // clean-up skipped

        QVERIFY(db->saveToFile(path));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(cache + name), qPrintable(name));
        for (const QString &name : removed)
            QVERIFY2(!QFile::exists(cache + name), qPrintable(name));
        QVERIFY(QFileInfo(cache + thumbName(QStringLiteral("ij"), 5)).isDir());
    }

    // The clean-up lists its folder; without one it must not list the
    // working folder instead.
    void cleanupWithoutCacheFolderTouchesNothing()
    {
        const QString work = home->filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(work));
        QVERIFY(TestSupport::writeFile(work + QStringLiteral("/ij-file"), "x"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        storage->getSettings()->setCacheFolder(QString());
        db->updateDB();
        QDir::setCurrent(previous);
        QVERIFY(QFile::exists(work + QStringLiteral("/ij-file")));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseFileSave)
#include "tst_databasefilesave.moc"
