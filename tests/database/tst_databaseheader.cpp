/*
 * Exercises the database file header and the password stored in it. loadDBPreview reads only the
 * header (name, id, access mode, stored password, type, line count, icon) from a file or from
 * given bytes. The tests check that the preview ignores what follows the header, refuses foreign,
 * newer, cut or empty input without touching its output, works from thread pool threads, and
 * accepts any version. Legacy::File builds files byte by byte to feed odd versions to the full
 * loader. The password tests cover which passwords setPassword accepts, how checkPassword matches
 * against a loaded document or a stored form taken from the preview, and that no password text
 * reaches the Qt log.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dbfilehelpers.h"
#include "dbfixtures.h"
#include "legacydbfile.h"
#include "opendatabase.h"
#include "scriptedprompts.h"
#include "stringscrambler.h"
#include "testsupport.h"
#include "threadhandover.h"

#include <QThreadPool>
#include <QtTest>

#include <functional>
#include <future>
#include <memory>
#include <vector>

using C = CDataFile;

namespace {

// Set only while passwordNeverReachesTheLog runs; while it is null, the handler drops messages.
QStringList *capturedMessages = nullptr;

// Installed with qInstallMessageHandler; it ignores the type and context and keeps only the text.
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
    // Docs/Locked.skn in the test home, set by init.
    QString path;

    // The sample database, named so that a password can be set.
    void nameDatabase(C &d)
    {
        // Sets the folder and file name from path, which a password needs before it can be set.
        d.cFilePath = QFileInfo(path).absolutePath();
        d.cFileName = QFileInfo(path).fileName();
    }
    // Loads a file through the full loader and returns nullptr when the file cannot be opened or
    // load gives anything other than 0, so callers can just QVERIFY the result.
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
        // Each test starts from a three-line sample that already has its name set.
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
        // The header is taken to end after the icon's PNG "IEND" tag and the four-byte CRC that
        // follows it, hence the added 8.
        const int headerEnd = bytes.indexOf("IEND") + 8;
        // Replaces every record after the header with 64 bytes of 0xff.
        bytes = bytes.left(headerEnd) + QByteArray(64, '\xff');
        // In the "from bytes" row the file on disk stays whole and the changed bytes go to the
        // preview directly; otherwise the file itself is overwritten.
        if (!fromBytes)
            QVERIFY(TestSupport::writeFile(path, bytes));

        C::sDBFile preview;
        QVERIFY(C::loadDBPreview(path, preview, QString(), fromBytes ? &bytes : nullptr));
        // Even when bytes are given, the preview reports the path it was passed.
        QCOMPARE(preview.path, path);
        QCOMPARE(preview.docName, QStringLiteral("Sample collection"));
        QCOMPARE(preview.cfuid, QStringLiteral("ab12cd34"));
        QCOMPARE(preview.accessMode, 1);
        QCOMPARE(preview.password, db->doc.password);
        QCOMPARE(preview.docType, 23);
        QCOMPARE(preview.lineCount, 3);
        // The stored icon may come back in another pixel format, so the original is converted to
        // the preview's format before comparing.
        QCOMPARE(preview.icon, db->doc.icon.convertToFormat(preview.icon.format()));
        QCOMPARE(preview.reserved, 1);
        QCOMPARE(preview.lastModified, QFileInfo(path).lastModified());
    }

    // The database manager peeks at headers from the global thread pool.
    void previewRunsOnThreadPool()
    {
        QStringList files;
        // Six files with distinct names, so each result can be matched to its file.
        for (int i = 0; i < 6; ++i) {
            db->doc.docName = QStringLiteral("Db %1").arg(i);
            const QString file = home->filePath(QStringLiteral("pool/db%1.skn").arg(i));
            QVERIFY(db->saveToFile(file));
            files << file;
        }
        // Results handed back through std::future: its hand-over is visible
        // to the thread sanitizer, unlike QFuture's (Qt is not built with it).
        // The pool's hand-over of each job to its thread happens inside Qt:
        // stated here, as the program's own pool jobs state it.
        static char jobHandOver = 0;
        std::vector<std::future<QString>> peeks;
        for (const QString &file : qAsConst(files)) {
            // std::function must be copyable and std::promise is not, so the job holds the promise
            // through a shared_ptr.
            auto promise = std::make_shared<std::promise<QString>>();
            peeks.push_back(promise->get_future());
            std::function<void()> peek = [file, promise]() {
                KN_HANDOVER_ACQUIRE(&jobHandOver);
                C::sDBFile preview;
                promise->set_value(C::loadDBPreview(file, preview, QString()) ? preview.docName
                                                                              : QString());
            };
            KN_HANDOVER_RELEASE(&jobHandOver);
            QThreadPool::globalInstance()->start(std::move(peek));
        }
        QStringList names;
        // get blocks until each job has set its value; the futures stay in file order, so names
        // line up with files.
        for (std::future<QString> &peek : peeks)
            names << peek.get();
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
        // A file saved without an icon takes the image at the given path, 3x3 here; with an empty
        // path the icon stays null.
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
        // Byte 30 is the zero byte that ends the magic, as the existing comment says.
        magic[30] = 'x'; // the zero byte that ends the magic
        QTest::newRow("magic") << magic;
        file.version = 536;
        QTest::newRow("newer") << file.bytes();
        // One byte short of the end of the third range that Legacy::File reports.
        QTest::newRow("cut inside the header") << good.left(b.at(2).second - 1);
        QTest::newRow("empty") << QByteArray();
    }
    void previewRefusesForeignFiles()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(TestSupport::writeFile(path, bytes));
        C::sDBFile preview;
        // Preset so the test can show that a refused file writes nothing into the output; path
        // must also stay empty.
        preview.docName = QStringLiteral("untouched");
        QVERIFY(!C::loadDBPreview(path, preview, QString()));
        QVERIFY(!C::loadDBPreview(path, preview, QString(), &bytes));
        QCOMPARE(preview.docName, QStringLiteral("untouched"));
        QVERIFY(preview.path.isEmpty());
        // A missing file is also refused.
        QVERIFY(
            !C::loadDBPreview(home->filePath(QStringLiteral("missing.skn")), preview, QString()));
    }

    // The peek has no lower version limit (it used to refuse versions
    // before 511).
    void previewHasNoLowerVersionLimit_data()
    {
        QTest::addColumn<qint32>("version");
        QTest::newRow("510") << 510;
        QTest::newRow("0") << 0;
        QTest::newRow("negative") << -7;
    }
    void previewHasNoLowerVersionLimit()
    {
        QFETCH(qint32, version);
        Legacy::File file;
        file.version = version;
        const QByteArray bytes = file.bytes();
        C::sDBFile preview;
        // Only the bytes are read, so the path need not exist.
        QVERIFY(C::loadDBPreview(path, preview, QString(), &bytes));
        QCOMPARE(preview.docName, file.docName);
        QCOMPARE(preview.cfuid, file.cfuid);
    }

    // Files of version 510 or lower are read like 511 (they used to be
    // refused); one that does not parse so is refused by the reader's
    // checks. Negative versions stay refused.
    void oldVersionsReadLike511_data()
    {
        QTest::addColumn<qint32>("version");
        QTest::addColumn<int>("result");
        QTest::newRow("511") << 511 << 0;
        QTest::newRow("510") << 510 << 0;
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("-1") << -1 << -1;
        // qint32(0x80000000) is the lowest qint32 value.
        QTest::newRow("most negative") << qint32(0x80000000) << -1;
    }
    void oldVersionsReadLike511()
    {
        QFETCH(qint32, version);
        QFETCH(int, result);
        Legacy::File file;
        file.version = version;
        // One string field "title", an empty template record and one record "Penny", with both
        // records built in the 511 layout.
        file.fields << Legacy::Field(C::TypeString, QStringLiteral("title"));
        file.templateRecord = Legacy::Record(511).text(QString()).bytes();
        file.records << Legacy::Record(511).text(QStringLiteral("Penny")).bytes();
        auto d = newDatabase();
        // A result of 0 is a load; -1 is a refusal, after which there is nothing more to check.
        QCOMPARE(DbFileHelpers::loadBytes(*d, file.bytes(), home->path() + QLatin1Char('/'), path),
                 result);
        if (result != 0)
            return;
        QCOMPARE(d->doc.docName, file.docName);
        QCOMPARE(d->doc.lines.size(), 1);
        QVERIFY(d->isOldVersionBD());
        // What these files lack is an empty string, not a null one, and is
        // written back with length 0 (it used to be written as 0xFFFFFFFF).
        QVERIFY(!d->doc.docHeader.at(0).text2.isNull());
        QVERIFY(!d->doc.curTempl.isNull());
        QVERIFY(!d->doc.curSymbol.isNull());
        QVERIFY(d->doc.docHeader.at(0).text2.isEmpty());
        QVERIFY(d->doc.curTempl.isEmpty());
        QVERIFY(d->doc.curSymbol.isEmpty());
    }

    // A password outside Latin-1 used to be stored with "?" in place of
    // each such character, so that any text of the same length made of such
    // characters opened the database ("\u5bc6\u7801" opened a lock of
    // "\u6587\u5b57"). Such passwords are refused now, with a message.
    void setPasswordRefusesWhatTheStoredFormCannotHold_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Latin-1 letters") << QStringLiteral("\u00dcn\u00efcode \u00ff") << true;
        QTest::newRow("Chinese") << QStringLiteral("\u5bc6\u7801") << false;
        QTest::newRow("euro sign") << QStringLiteral("100\u20ac") << false;
        QTest::newRow("emoji") << QStringLiteral("pw\U0001F600") << false;
        // Length 5 keeps the embedded U+0000 inside the string.
        QTest::newRow("U+0000 inside") << QString::fromUtf16(u"ab\0cd", 5) << false;
    }
    void setPasswordRefusesWhatTheStoredFormCannotHold()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        ScriptedPrompts prompts;
        settings->setPrompts(&prompts);
        // "before" is set first, so a refused password can be shown to leave the old one in force.
        QVERIFY(db->setPassword(QStringLiteral("before")));
        const QString before = db->doc.password;
        const bool set = db->setPassword(password);
        // Detached before any check can return, so settings never keep a pointer to the local
        // prompts.
        settings->setPrompts(nullptr);
        QCOMPARE(set, accepted);
        // Whether or not the new password is accepted, the access mode stays 1 from "before".
        QCOMPARE(db->doc.accessMode, 1);
        QCOMPARE(prompts.messages.size(), accepted ? 0 : 1);
        if (accepted) {
            QVERIFY(db->checkPassword(password, QString()));
        } else {
            QCOMPARE(db->doc.password, before);
            // A refused password gives exactly one message, and it starts with "Error / ".
            QVERIFY(prompts.messages.first().startsWith(QStringLiteral("Error / ")));
            QVERIFY(db->checkPassword(QStringLiteral("before"), QString()));
        }
    }

    void checkPassword_data()
    {
        QTest::addColumn<QString>("password"); // set on the database; empty: none
        // When fromPeek is true, the stored form is checked against a separate database instance
        // that has loaded nothing.
        QTest::addColumn<bool>("fromPeek"); // pass the stored form as the peek does
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("opens");
        const QString pw = QStringLiteral("Stamp$2024");
        // With no password set, any entry opens, an empty one included.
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
        // Files locked before such passwords were refused stored characters
        // outside Latin-1 as "?"; they must still open.
        const QString euro = QStringLiteral("\u20acuro-\u0141\u00f3d\u017a");
        QTest::newRow("locked outside Latin-1, right") << euro << false << euro << true;
        QTest::newRow("locked outside Latin-1, peek") << euro << true << euro << true;
        QTest::newRow("locked outside Latin-1, wrong")
            << euro << false << QStringLiteral("euro") << false;
        QTest::newRow("Latin-1 entry never matches a stored ?")
            << euro << false << QStringLiteral("?uro-?\u00f3d?") << false;
    }
    void checkPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, fromPeek);
        QFETCH(QString, entered);
        QFETCH(bool, opens);
        // Passwords that can be stored go through setPassword; others are put in place directly,
        // scrambled with the password itself as input and the built-in key.
        if (C::isStorablePassword(password)) {
            db->setPassword(password);
        } else {
            // As a file locked that way holds it.
            db->doc.accessMode = 1;
            db->doc.password = StringScrambler::scramble(password, password,
                                                         StringScrambler::ScramblerKey::builtIn());
        }
        if (!fromPeek) {
            QCOMPARE(db->checkPassword(entered, QString()), opens);
            return;
        }
        // The stored form is the second argument, as the database manager passes it before
        // anything is open.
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
        // The stored form read by the preview opens with the right password.
        QVERIFY(db->checkPassword(pw, preview.password));
        auto loaded = openFile(path);
        QVERIFY(loaded);
        QCOMPARE(loaded->doc.accessMode, 1);
        QVERIFY(loaded->checkPassword(pw, QString()));
        QVERIFY(!loaded->checkPassword(QStringLiteral("hinges"), QString()));

        // A version 520 file built byte by byte with access mode 1 and a password scrambled the
        // same way must open with exactly that password.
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
        // The handler covers every path that handles the password, including a failed load of a
        // truncated file.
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
        // Dropping the last three bytes makes the load fail, so the error messages are captured
        // too.
        truncated.chop(3);
        QVERIFY(TestSupport::writeFile(path, truncated));
        openFile(path);
        // The previous handler is restored and the pointer cleared before any check, so a failed
        // check cannot leave the handler writing into a destroyed local list.
        qInstallMessageHandler(previous);
        capturedMessages = nullptr;

        QVERIFY(loaded);
        for (const QString &message : qAsConst(messages)) {
            QVERIFY2(!message.contains(pw), qPrintable(message));
            // The first 16 characters of the stored form must not appear either.
            QVERIFY2(!message.contains(stored.left(16)), qPrintable(message));
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDatabaseHeader)
#include "tst_databaseheader.moc"
