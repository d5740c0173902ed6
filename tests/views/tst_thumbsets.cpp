/*
 * Tests the helpers for choosing a card and the CardSetMenu built from the cards. The chosen card
 * index is read from, and written into, the first entry of a settings list. A long card list is
 * split into chained menu levels, and the popup is placed. CardSetMenu rebuilds its card entries
 * inside a popup that already holds two fixed actions and a separator. The last test checks which
 * clicked image paths come back as a file that may be opened. Each test calls ThumbSets or
 * CardSetMenu directly with values it builds itself.
 */
#include "thumbsets.h"

#include "aweasomeaction.h"
#include "aweasomepopupmenu.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestThumbSets : public QObject
{
    Q_OBJECT

private slots:
    void currentChoice_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("choice");
        // Each of these rows gives -1 for a different reason: an empty list, a stored -1, an index
        // equal to the card count (only 0 to cards - 1 count as a choice), or text that is not a
        // number.
        QTest::newRow("empty list") << QStringList() << 3 << -1;
        QTest::newRow("default") << QStringList { "-1", "100" } << 3 << -1;
        QTest::newRow("second card") << QStringList { "1" } << 3 << 1;
        QTest::newRow("index beyond the cards") << QStringList { "3" } << 3 << -1;
        QTest::newRow("not a number") << QStringList { "x" } << 3 << -1;
    }
    void currentChoice()
    {
        QFETCH(QStringList, settings);
        QFETCH(int, cards);
        QFETCH(int, choice);
        QCOMPARE(ThumbSets::currentChoice(settings, cards), choice);
    }

    void storeChoice()
    {
        QStringList settings;
        // storeChoice writes the index as text into the first entry. It creates that entry when
        // the list is empty and replaces it otherwise. Entries after the first, like the appended
        // one, stay as they are.
        ThumbSets::storeChoice(settings, 1);
        QCOMPARE(settings, QStringList { QStringLiteral("1") });
        settings.append(QStringLiteral("100[,]90"));
        ThumbSets::storeChoice(settings, -1);
        QCOMPARE(settings, (QStringList { QStringLiteral("-1"), QStringLiteral("100[,]90") }));
    }

    void menuLevels_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<QVector<int>>("levels");
        // Each value is the number of entries on one menu level, and the values add up to the card
        // count: 31 + 1 = 32 and 31 + 32 + 32 + 5 = 100. The first level holds one entry fewer
        // than each later one.
        QTest::newRow("none") << 0 << QVector<int>();
        QTest::newRow("fits") << 31 << QVector<int> { 31 };
        QTest::newRow("one more opens Next") << 32 << QVector<int> { 31, 1 };
        // The first entry of a "Next" menu is placed at count 0.
        QTest::newRow("chained") << 100 << QVector<int> { 31, 32, 32, 5 };
    }
    void menuLevels()
    {
        QFETCH(int, cards);
        QFETCH(QVector<int>, levels);
        QCOMPARE(ThumbSets::menuLevels(cards, 900, 25), levels);
    }

    void popupPosition()
    {
        QCOMPARE(ThumbSets::popupPosition(QPoint(500, 20), 61, 100), QPoint(470, 20 + 167 - 39));
    }

    void popupRebuildsTheCardPart()
    {
        AweasomePopupMenu popup;
        QAction manager(QStringLiteral("Manager  "));
        QAction scale(QStringLiteral("Scale  "));
        CardSetMenu menu(&popup);
        // Forty listed cards; card 2 does not read, so from the third row on
        // a row's card index is one more than its row.
        QList<ListedCard> cards;
        // Cards 0 to 40 without card 2 make 40 listed cards. With the Default entry in front, that
        // gives 41 menu entries.
        for (int i = 0; i < 41; ++i)
            if (i != 2)
                cards.append({ QStringLiteral("card %1").arg(i), i });
        int picked = 0;
        connect(&menu, &CardSetMenu::choiceTriggered, this, [&picked] { ++picked; });
        // Rebuilding twice in a row checks that a rebuild replaces the earlier card part. The
        // entry count, the single Next submenu and the popup's single child menu must stay the
        // same instead of doubling.
        for (int opening = 0; opening < 2; ++opening) {
            menu.rebuild(&manager, &scale, cards, 1, 900, 25);
            QCOMPARE(menu.entries().size(), 41);
            QCOMPARE(menu.entries().first()->text(), QStringLiteral("Default"));
            // Chosen card 1 sits at position 2, because Default takes position 0 and card 0 takes
            // position 1.
            QCOMPARE(menu.checkedPosition(), 2);
            QCOMPARE(menu.nextMenus().size(), 1);
            QCOMPARE(popup.findChildren<QMenu *>().size(), 1);
            const QList<QAction *> top = popup.actions();
            QCOMPARE(top.at(0), &manager);
            QCOMPARE(top.at(1), &scale);
            QVERIFY(top.at(2)->isSeparator());
            // Default and 31 cards, then the "Next" menu.
            QCOMPARE(top.size(), 3 + 1 + 31 + 1);
            // The top level takes Default plus 31 cards, so the Next menu holds the other 40 - 31
            // = 9 cards.
            QCOMPARE(menu.nextMenus().first()->actions().size(), 9);
        }
        // Position 3 is list index 2, which is card 3 because card 2 is missing. Triggering it
        // emits choiceTriggered once and moves the check there.
        menu.entries().at(3)->trigger();
        QCOMPARE(picked, 1);
        QCOMPARE(menu.checkedPosition(), 3);
        QCOMPARE(menu.entries().at(3)->text(), QStringLiteral("card 3"));
        QCOMPARE(menu.checkedCardIndex(), 3);
        QStringList settings { QStringLiteral("1") };
        // The card index, not the menu position, is what goes into the settings, replacing the
        // earlier "1".
        ThumbSets::storeChoice(settings, menu.checkedCardIndex());
        QCOMPARE(settings.first(), QStringLiteral("3"));

        // The chosen card is checked by its index, not its row.
        menu.rebuild(&manager, &scale, cards, 3, 900, 25);
        QCOMPARE(menu.checkedPosition(), 3);
        // A chosen card that is not listed (it does not read) checks Default.
        menu.rebuild(&manager, &scale, cards, 2, 900, 25);
        QCOMPARE(menu.checkedPosition(), 0);
        QCOMPARE(menu.checkedCardIndex(), -1);

        // With no cards only Default is left, and it is checked even though card 5 was chosen.
        menu.rebuild(&manager, &scale, {}, 5, 900, 25);
        QCOMPARE(menu.entries().size(), 1);
        QCOMPARE(menu.checkedPosition(), 0);
    }

    void clickedImageOpensOnlyFilesOfTheImageFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString images = dir.path() + QStringLiteral("/coins/");
        QVERIFY(QDir().mkpath(images + QStringLiteral("sub")));
        const QStringList files { images + QStringLiteral("img1.jpg"),
                                  dir.path() + QStringLiteral("/secret.txt") };
        for (const QString &path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // link.jpg lies inside the image folder but points at a file outside it.
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/secret.txt"),
                            images + QStringLiteral("link.jpg")));
        const QString inside = images + QStringLiteral("img1.jpg");
        QCOMPARE(ThumbSets::clickedImagePath(inside, images), inside);
        QCOMPARE(ThumbSets::clickedImagePath(QStringLiteral("data://") + inside, images), inside);
        QCOMPARE(ThumbSets::clickedImagePath(images + QStringLiteral("none.jpg"), images),
                 QString());
        QCOMPARE(ThumbSets::clickedImagePath(images + QStringLiteral("sub"), images), QString());
        QCOMPARE(ThumbSets::clickedImagePath(images + QStringLiteral("../secret.txt"), images),
                 QString());
        QCOMPARE(ThumbSets::clickedImagePath(images + QStringLiteral("link.jpg"), images),
                 QString());
        // Opening a path that resolves to nothing returns false.
        QVERIFY(!ThumbSets::openClickedImage(images + QStringLiteral("none.jpg"), images));
    }
};

QTEST_MAIN(TestThumbSets)
#include "tst_thumbsets.moc"
