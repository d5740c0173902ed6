#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dbfilehelpers.h"
#include "dbfixtures.h"
#include "legacydbfile.h"
#include "opendatabase.h"
#include "stringscrambler.h"
#include "testsupport.h"

#include <QtConcurrent>
#include <QtTest>

#include <memory>

using C = CDataFile;

namespace {

QStringList *capturedMessages = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedMessages)
        capturedMessages->append(message);
}

} // namespace

class TestDatabaseHeader : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    QString path;

    // The sample database, named so that a password can be set.
    void nameDatabase(C &d)
    {
        d.cFilePath = QFileInfo(path).absolutePath();
        d.cFileName = QFileInfo(path).fileName();
    }
    std::unique_ptr<C> openFile(const QString &file)
    {
        auto d = newDatabase();
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return nullptr;
        QDataStream stream(&in);
        if (d->load(stream, QFileInfo(file).absolutePath() + QLatin1Char('/'), file, nullptr) != 0)
            return nullptr;
        return d;
    }

private slots:
    void init()
    {
        QVERIFY(open());
        DbFixtures::fillSampleDatabase(*db, 3, false);
        path = home->filePath(QStringLiteral("Docs/Locked.skn"));
        nameDatabase(*db);
    }
    void cleanup() { close(); }

    void previewReadsHeaderWithoutRecords_data()
    {
        QTest::addColumn<bool>("fromBytes");
        QTest::newRow("from the file") << false;
        QTest::newRow("from bytes") << true;
    }
    void previewReadsHeaderWithoutRecords()
    {
        QFETCH(bool, fromBytes);
        db->setPassword(QStringLiteral("secret"));
        QVERIFY(db->saveToFile(path));
        // Records after the header are never read: garbage there is fine.
        QByteArray bytes = TestSupport::readFile(path);
        C::sDBFile whole;
        QVERIFY(C::loadDBPreview(path, whole, QString()));
        const int headerEnd = bytes.indexOf("IEND") + 8;
        bytes = bytes.left(headerEnd) + QByteArray(64, '\xff');
        if (!fromBytes)
            QVERIFY(TestSupport::writeFile(path, bytes));

        C::sDBFile preview;
        QVERIFY(C::loadDBPreview(path, preview, QString(), fromBytes ? &bytes : nullptr));
        QCOMPARE(preview.path, path);
        QCOMPARE(preview.docName, QStringLiteral("Sample collection"));
        QCOMPARE(preview.cfuid, QStringLiteral("ab12cd34"));
        QCOMPARE(preview.accessMode, 1);
        QCOMPARE(preview.password, db->doc.password);
        QCOMPARE(preview.docType, 23);
        QCOMPARE(preview.lineCount, 3);
        QCOMPARE(preview.icon, db->doc.icon.convertToFormat(preview.icon.format()));
        QCOMPARE(preview.reserved, 1);
        QCOMPARE(preview.lastModified, QFileInfo(path).lastModified());
    }

    // The database manager peeks at headers from the global thread pool.
    void previewRunsOnThreadPool()
    {
        QStringList files;
        for (int i = 0; i < 6; ++i) {
            db->doc.docName = QStringLiteral("Db %1").arg(i);
            const QString file = home->filePath(QStringLiteral("pool/db%1.skn").arg(i));
            QVERIFY(db->saveToFile(file));
            files << file;
        }
        QList<QFuture<QString>> peeks;
        for (const QString &file : qAsConst(files)) {
            peeks << QtConcurrent::run([file]() {
                C::sDBFile preview;
                return C::loadDBPreview(file, preview, QString()) ? preview.docName : QString();
            });
        }
        QStringList names;
        for (QFuture<QString> &peek : peeks)
            names << peek.result();
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(names.at(i), QStringLiteral("Db %1").arg(i));
    }

    void previewTakesDefaultIconWhenFileHasNone()
    {
        const QString noImage = home->filePath(QStringLiteral("noimage.png"));
        QVERIFY(DbFixtures::smallImage(3, qRgb(0, 0, 255)).save(noImage));
        db->doc.icon = QImage();
        QVERIFY(db->saveToFile(path));
        C::sDBFile preview;
        QVERIFY(C::loadDBPreview(path, preview, noImage));
        QCOMPARE(preview.icon.size(), QSize(3, 3));
        C::sDBFile plain;
        QVERIFY(C::loadDBPreview(path, plain, QString()));
        QVERIFY(plain.icon.isNull());
    }

    void previewRefusesForeignFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        Legacy::File file;
        Legacy::File::Boundaries b;
        const QByteArray good = file.bytes(&b);
        QByteArray magic = good;
        magic[30] = 'x'; // the zero byte that ends the magic
        QTest::newRow("magic") << magic;
        file.version = 536;
        QTest::newRow("newer") << file.bytes();
        file.version = 510;
        QTest::newRow("older than any") << file.bytes();
        QTest::newRow("cut inside the header") << good.left(b.at(2).second - 1);
        QTest::newRow("empty") << QByteArray();
    }
    void previewRefusesForeignFiles()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(TestSupport::writeFile(path, bytes));
        C::sDBFile preview;
        preview.docName = QStringLiteral("untouched");
        QVERIFY(!C::loadDBPreview(path, preview, QString()));
        QVERIFY(!C::loadDBPreview(path, preview, QString(), &bytes));
        QCOMPARE(preview.docName, QStringLiteral("untouched"));
        QVERIFY(preview.path.isEmpty());
        QVERIFY(
            !C::loadDBPreview(home->filePath(QStringLiteral("missing.skn")), preview, QString()));
    }

    void setPasswordNeedsNamedDatabaseWithFields_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<bool>("withFields");
        QTest::newRow("no file name") << false << true;
        QTest::newRow("no fields") << true << false;
    }
    void setPasswordNeedsNamedDatabaseWithFields()
    {
        QFETCH(bool, named);
        QFETCH(bool, withFields);
        if (!named)
            db->cFileName.clear();
        if (!withFields)
            C::freeDataLine(db->doc.defLine);
        db->setPassword(QStringLiteral("pw"));
        QCOMPARE(db->doc.accessMode, 0);
        QVERIFY(db->doc.password.isEmpty());
    }

    void setPasswordScramblesWithItself()
    {
        db->setPassword(QStringLiteral("Ünïcode"));
        QCOMPARE(db->doc.accessMode, 1);
        QCOMPARE(db->doc.password.size(), 4 * (7 + 1));
        QString plain;
        QVERIFY(StringScrambler::unscramble(db->doc.password, QStringLiteral("Ünïcode"),
                                            StringScrambler::ScramblerKey::builtIn(), plain));
        QCOMPARE(plain, QStringLiteral("Ünïcode"));

        db->setPassword(QString());
        QCOMPARE(db->doc.accessMode, 0);
        QVERIFY(db->doc.password.isEmpty() && !db->doc.password.isNull());
    }

    void checkPassword_data()
    {
        QTest::addColumn<QString>("password"); // set on the database; empty: none
        QTest::addColumn<bool>("fromPeek"); // pass the stored form as the peek does
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("opens");
        const QString pw = QStringLiteral("Stamp$2024");
        QTest::newRow("no password, anything") << QString() << false << QStringLiteral("x") << true;
        QTest::newRow("no password, nothing") << QString() << false << QString() << true;
        QTest::newRow("right") << pw << false << pw << true;
        QTest::newRow("wrong") << pw << false << QStringLiteral("Stamp$2025") << false;
        QTest::newRow("prefix") << pw << false << QStringLiteral("Stamp") << false;
        QTest::newRow("longer") << pw << false << pw + QLatin1Char('!') << false;
        QTest::newRow("empty entry") << pw << false << QString() << false;
        QTest::newRow("peek, right") << pw << true << pw << true;
        QTest::newRow("peek, wrong") << pw << true << QStringLiteral("stamp$2024") << false;
        QTest::newRow("peek, empty entry") << pw << true << QString() << false;
        // The stored form holds Latin-1 only; such a password must still open.
        const QString euro = QStringLiteral("\u20acuro-\u0141\u00f3d\u017a");
        QTest::newRow("outside Latin-1, right") << euro << false << euro << true;
        QTest::newRow("outside Latin-1, peek") << euro << true << euro << true;
        QTest::newRow("outside Latin-1, wrong") << euro << false << QStringLiteral("euro") << false;
    }
    void checkPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, fromPeek);
        QFETCH(QString, entered);
        QFETCH(bool, opens);
        db->setPassword(password);
        if (!fromPeek) {
            QCOMPARE(db->checkPassword(entered, QString()), opens);
            return;
        }
        const QString stored = db->doc.password;
        // The database manager asks before anything is open.
        C other(storage.get(), settings.get(), false);
        QCOMPARE(other.checkPassword(entered, stored), opens);
    }

    // Files keep opening both ways: a password set here opens through the
    // header peek and after loading, and a password scrambled elsewhere
    // with the same scrambler opens here.
    void passwordOpensBothWays()
    {
        const QString pw = QStringLiteral("hinge");
        db->setPassword(pw);
        QVERIFY(db->saveToFile(path));
        C::sDBFile preview;
        QVERIFY(C::loadDBPreview(path, preview, QString()));
        QVERIFY(db->checkPassword(pw, preview.password));
        auto loaded = openFile(path);
        QVERIFY(loaded);
        QCOMPARE(loaded->doc.accessMode, 1);
        QVERIFY(loaded->checkPassword(pw, QString()));
        QVERIFY(!loaded->checkPassword(QStringLiteral("hinges"), QString()));

        Legacy::File legacy;
        legacy.version = 520;
        legacy.accessMode = 1;
        legacy.password
            = StringScrambler::scramble(QStringLiteral("old one"), QStringLiteral("old one"),
                                        StringScrambler::ScramblerKey::builtIn());
        const QString oldPath = home->filePath(QStringLiteral("Docs/Old.skn"));
        QVERIFY(TestSupport::writeFile(oldPath, legacy.bytes()));
        auto old = openFile(oldPath);
        QVERIFY(old);
        QVERIFY(old->checkPassword(QStringLiteral("old one"), QString()));
        QVERIFY(!old->checkPassword(QStringLiteral("old on"), QString()));
    }

    void passwordNeverReachesTheLog()
    {
        const QString pw = QStringLiteral("Tr0ub4dor");
        QStringList messages;
        capturedMessages = &messages;
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        db->setPassword(pw);
        const QString stored = db->doc.password;
        db->saveToFile(path);
        C::sDBFile preview;
        C::loadDBPreview(path, preview, QString());
        auto loaded = openFile(path);
        db->checkPassword(pw, QString());
        db->checkPassword(QStringLiteral("wrong"), stored);
        QByteArray truncated = TestSupport::readFile(path);
        truncated.chop(3);
        QVERIFY(TestSupport::writeFile(path, truncated));
        openFile(path);
        qInstallMessageHandler(previous);
        capturedMessages = nullptr;

        QVERIFY(loaded);
        for (const QString &message : qAsConst(messages)) {
            QVERIFY2(!message.contains(pw), qPrintable(message));
            QVERIFY2(!message.contains(stored.left(16)), qPrintable(message));
        }
    }
};

QTEST_GUILESS_MAIN(TestDatabaseHeader)
#include "tst_databaseheader.moc"
