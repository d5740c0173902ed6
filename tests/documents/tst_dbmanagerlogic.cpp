/*
 * Checks DbManagerLogic's pure helpers and its background preview pass. The helpers cover reading
 * a database header into a card entry, the card page layout arithmetic, scroll values that follow
 * the keyboard, shortening text with an ellipsis, and swapping two list entries. The pass reads
 * many paths while the test polls takeReady() for results. Every file is written under m_home by
 * the DbManagerFixtures helpers.
 */
#include "copenfiledlg.h"
#include "dbmanagerfixtures.h"
#include "dbmanagerlogic.h"
#include "dbpreviewpass.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QThread>
#include <QtTest>

using namespace DbManagerLogic;

class TestDbManagerLogic : public QObject
{
    Q_OBJECT

private slots:
    void readPreviewOfHeaders_data();
    void readPreviewOfHeaders();
    void pageLayoutNumbers_data();
    void pageLayoutNumbers();
    void scrollFollowsKeyboard_data();
    void scrollFollowsKeyboard();
    void cutToLength_data();
    void cutToLength();
    void swapByMovesSwapsExactlyTwo();
    void passReadsEveryPathOnce();
    void cancelledPassEndsWithoutReadingTheRest();

private:
    // Home folder under which each test writes its files; filePath() builds paths inside it.
    TestSupport::KnHome m_home;
};

void TestDbManagerLogic::readPreviewOfHeaders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("name");
    // readable says whether the header could be read; name is what cardName() must show.
    QTest::newRow("readable") << "good" << true << "Stamps of Europe";
    // The unreadable ones keep their path and show the file's name.
    QTest::newRow("wrong magic") << "magic" << false << "My.Varozo";
    QTest::newRow("version 536") << "536" << false << "My.Varozo";
    QTest::newRow("missing file") << "missing" << false << "My.Varozo";
}

// Even a failed read gives an entry marked loaded that keeps its path, has numOfImages -1 and a
// size text. The missing row writes no file at all, yet sizeText is still not empty.
void TestDbManagerLogic::readPreviewOfHeaders()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    QFETCH(QString, name);
    const QString path = m_home.filePath(kind + QStringLiteral("/My.Varozo.skn"));
    if (kind == QLatin1String("good"))
        QVERIFY(DbManagerFixtures::writeDb(path, QStringLiteral("id-1"), name));
    else if (kind == QLatin1String("magic"))
        QVERIFY(DbManagerFixtures::writeWrongMagic(path));
    else if (kind == QLatin1String("536"))
        QVERIFY(DbManagerFixtures::writeVersion536(path));

    const PreviewRead read = readPreview(path, QString());
    QCOMPARE(read.entry.readable, readable);
    QVERIFY(read.entry.loaded);
    QCOMPARE(read.entry.path, path);
    QCOMPARE(cardName(read.entry), name);
    QCOMPARE(read.entry.numOfImages, -1);
    QVERIFY(!read.entry.sizeText.isEmpty());
    if (readable)
        QCOMPARE(read.entry.lineCount, 1);
}

// For 1100 wide: 1085 div 272 = 3 cards per row, (1085 mod 272 - 5) / 2 = (269 - 5) / 2 = 132, and
// seven cards fill 3 rows, so 3 * 93 + 30 = 309. With fewer cards than a row, the expected margins
// fit (785 - 272 * cards - 5) / 2: one card gives 254 and none gives 390.
void TestDbManagerLogic::pageLayoutNumbers_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("perRow");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("containerHeight");
    // (800 - 15) div 272 = 2; ((785 mod 272) - 5) / 2 = 118; 3 * 93 + 30.
    QTest::newRow("800x530, five cards") << 800 << 530 << 5 << 2 << 118 << 309;
    QTest::newRow("800x530, one card") << 800 << 530 << 1 << 2 << 254 << 123;
    QTest::newRow("800x530, two cards") << 800 << 530 << 2 << 2 << 118 << 123;
    QTest::newRow("1100 wide, seven cards") << 1100 << 600 << 7 << 3 << 132 << 309;
    QTest::newRow("no cards") << 800 << 530 << 0 << 2 << 390 << 30;
    // Narrower than one card: one column, not a division by zero.
    QTest::newRow("below 287, three cards") << 200 << 400 << 3 << 1 << 90 << 309;
    // At width 10 the margin is 0, and two cards in one column give 2 * 93 + 30 = 216.
    QTest::newRow("width 10") << 10 << 400 << 2 << 1 << 0 << 216;
}

void TestDbManagerLogic::pageLayoutNumbers()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, cards);
    QFETCH(int, perRow);
    QFETCH(int, margin);
    QFETCH(int, containerHeight);
    const PageLayout layout = pageLayout(width, height, cards);
    QCOMPARE(layout.perRow, perRow);
    QCOMPARE(layout.margin, margin);
    QCOMPARE(layout.containerHeight, containerHeight);
    // With height 530 the scroll area is 530 - 95 = 435 high, the height the scrolling rows use.
    QCOMPARE(layout.scrollArea, QRect(margin, 0, width - margin, height - 95));
    QCOMPARE(layout.leftStrip, QSize(margin + 10, height - 95));
}

// f is 1 when firstColumn is set; value is the current scroll position. Rows whose expected result
// equals their value leave the scroll where it is.
void TestDbManagerLogic::scrollFollowsKeyboard_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("firstColumn");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    // The scroll area is 435 pixels high.
    // Down into a row above the view scrolls up to it.
    QTest::newRow("down, row above") << true << 1 << false << 200 << 93;
    // Down on the lowest visible row: (r + f + 1) * 93 - H + 20.
    QTest::newRow("down, lowest row") << true << 5 << true << 0 << (7 * 93 - 435 + 20);
    QTest::newRow("down, still visible") << true << 2 << false << 0 << 0;
    // Up above the view lowers the value to (r + f - 2) * 93.
    QTest::newRow("up, row above") << false << 4 << false << 300 << 186;
    // Row 9 with f = 1 lies below the view: the expected value is 9 * 93 - 435 + 20 = 422.
    QTest::newRow("up, below the view") << false << 9 << true << 0 << (9 * 93 - 435 + 20);
    QTest::newRow("up, still visible") << false << 3 << false << 0 << 0;
}

void TestDbManagerLogic::scrollFollowsKeyboard()
{
    QFETCH(bool, down);
    QFETCH(int, row);
    QFETCH(bool, firstColumn);
    QFETCH(int, value);
    QFETCH(int, expected);
    const int result = down ? scrollValueForDown(row, firstColumn, value, 435)
                            : scrollValueForUp(row, firstColumn, value, 435);
    QCOMPARE(result, expected);
}

void TestDbManagerLogic::cutToLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("whole");
    QTest::newRow("empty") << QString() << 100 << true;
    QTest::newRow("fits") << QStringLiteral("Stamps") << 400 << true;
    QTest::newRow("cut") << QStringLiteral("A very long database name of the collection") << 90
                         << false;
}

// A shortened result is a prefix of the text plus "...", and its pixel width in 13-point Tahoma
// stays within the limit.
void TestDbManagerLogic::cutToLength()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(bool, whole);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(13);
    const QString result = COpenFileDlg::cutToLength(text, limit, font);
    if (whole) {
        QCOMPARE(result, text);
        return;
    }
    QVERIFY(result.endsWith(QStringLiteral("...")));
    const QString kept = result.chopped(3);
    QVERIFY(text.startsWith(kept));
    // A shortened name never runs past the room it was given.
    QVERIFY(QFontMetrics(font).horizontalAdvance(result) <= limit);
}

// Swapping 4 and 1 turns a b c d e f into a e c d b f. Equal indices, and index 9 past the end,
// leave the list as it is.
void TestDbManagerLogic::swapByMovesSwapsExactlyTwo()
{
    QStringList list { "a", "b", "c", "d", "e", "f" };
    swapByMoves(list, 4, 1);
    QCOMPARE(list, (QStringList { "a", "e", "c", "d", "b", "f" }));
    swapByMoves(list, 0, 5);
    QCOMPARE(list, (QStringList { "f", "e", "c", "d", "b", "a" }));
    swapByMoves(list, 2, 2);
    swapByMoves(list, 2, 9);
    QCOMPARE(list, (QStringList { "f", "e", "c", "d", "b", "a" }));
}

// Thirty paths. Those with i % 7 == 3 (3, 10, 17 and 24) are never written and must come back
// unreadable. takeReady() hands over (index, read) pairs; polled until isDone() or the scaled
// timeout, each index must arrive exactly once and nothing may be left over.
void TestDbManagerLogic::passReadsEveryPathOnce()
{
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        const QString path = m_home.filePath(QStringLiteral("pass/db%1.skn").arg(i));
        if (i % 7 != 3)
            QVERIFY(DbManagerFixtures::writeDb(path, QStringLiteral("id-%1").arg(i),
                                               QStringLiteral("Db %1").arg(i)));
        paths.append(path);
    }
    auto pass = PreviewPass::create(paths, QString());
    pass->start(4);
    QVector<int> seen(paths.size(), 0);
    QElapsedTimer timer;
    timer.start();
    while (!pass->isDone() && timer.elapsed() < TestSupport::eventWait(20000)) {
        const auto reads = pass->takeReady();
        for (const auto &read : reads) {
            ++seen[read.first];
            QCOMPARE(read.second.entry.path, paths.at(read.first));
            QCOMPARE(read.second.entry.readable, read.first % 7 != 3);
        }
        // A short sleep keeps the poll from spinning while the readers work.
        QThread::msleep(1);
    }
    QVERIFY(pass->isDone());
    QVERIFY(pass->takeReady().isEmpty());
    QCOMPARE(seen, QVector<int>(paths.size(), 1));
}

// None of the 500 paths exists.
void TestDbManagerLogic::cancelledPassEndsWithoutReadingTheRest()
{
    QStringList paths;
    for (int i = 0; i < 500; ++i)
        paths.append(m_home.filePath(QStringLiteral("none/db%1.skn").arg(i)));
    // Cancelled before its readers get to work: they read nothing and end.
    auto pass = PreviewPass::create(paths, QString());
    pass->cancel();
    pass->start(2);
    QElapsedTimer timer;
    timer.start();
    int reads = 0;
    while (!pass->isDone() && timer.elapsed() < TestSupport::eventWait(20000))
        reads += pass->takeReady().size();
    QVERIFY(pass->isDone());
    QCOMPARE(reads, 0);

    // A pass dropped while its readers run ends on its own.
    auto dropped = PreviewPass::create(paths, QString());
    dropped->start(2);
    // The weak pointer shows when the last owner lets go of the pass; QTRY waits because the pass
    // may outlive reset() until its readers stop.
    std::weak_ptr<PreviewPass> watch = dropped;
    dropped->cancel();
    dropped.reset();
    QTRY_VERIFY_WITH_TIMEOUT(watch.expired(), TestSupport::eventWait(20000));
}

QTEST_MAIN(TestDbManagerLogic)
#include "tst_dbmanagerlogic.moc"
