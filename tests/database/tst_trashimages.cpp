/*
 * Tests the listing and deleting of unreferenced pictures in a database's image folder. init saves
 * a one-item database whose item refers to picture 0x1A as x/coins.skn, makes it the only known
 * database, and checks that the image folder is x/coins/ beside it. Each test then writes files
 * into that folder or adds references, and compares getTrashImages and the folder tree after
 * deleteTrashImages. ScriptedPrompts records the messages the database shows, and cleanup closes
 * the store after each test.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "diskdatabase.h"
#include "opendatabase.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <memory>

using TestSupport::writeFile;
using namespace DiskDatabase;

// The trash-picture tests need an open database with an image store.
class tst_DbTrashImages : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    ScriptedPrompts prompts;
    QString dbPath;
    QString imageFolder;

    // Each id gets a small file named by pictureName in the image folder, so it looks like a
    // stored picture whether or not anything refers to it.
    void addPictures(const QList<int> &ids)
    {
        for (int id : ids)
            QVERIFY(writeFile(imageFolder + pictureName(id), "jpeg"));
    }
    // Keeps only the file names of the listed paths, in the order getTrashImages gives them, so
    // comparisons do not depend on the home folder.
    QStringList trashNames()
    {
        QStringList names;
        for (const QString &trash : db->getTrashImages())
            names.append(QFileInfo(trash).fileName());
        return names;
    }

private slots:
    void init()
    {
        QVERIFY(openStore());
        // The settings keep a pointer to this member, so resetting it gives each test an empty
        // record of messages.
        prompts = ScriptedPrompts();
        settings->setPrompts(&prompts);
        db = newDatabase();
        addHeader(*db);
        addItem(*db, QStringLiteral("one"), { 0x1A });
        dbPath = home->filePath(QStringLiteral("x/coins.skn"));
        QVERIFY(saveAsOpen(*db, dbPath));
        settings->databases = QStringList { dbPath };
        imageFolder = home->filePath(QStringLiteral("x/coins/"));
        // The image folder comes from the database path: the file name up to its extension, plus a
        // slash.
        QCOMPARE(storage->getSettings()->getDocFolder(), imageFolder);
    }
    void cleanup() { close(); }

    void listsUnreferencedPictures()
    {
        addPictures({ 0x01, 0x1A, 0x2B });
        QVERIFY(writeFile(imageFolder + QStringLiteral("imgzz.jpg"), "odd"));
        QVERIFY(writeFile(imageFolder + QStringLiteral("IMG0000003C.JPG"), "upper"));
        QVERIFY(writeFile(imageFolder + QStringLiteral("other.jpg"), "not a picture name"));
        // A picture-named file in a subfolder is not listed, and neither is other.jpg, so only
        // top-level files with picture names count, in either case of letters.
        QVERIFY(writeFile(imageFolder + QStringLiteral("custom-files/img00000005.jpg"), "file"));

        const QStringList trash = db->getTrashImages();
        // Full paths are listed; 0x1A is absent because the item refers to it.
        QCOMPARE(trash.value(0), imageFolder + pictureName(0x01));
        QCOMPARE(trashNames(),
                 (QStringList { pictureName(0x01), pictureName(0x2B),
                                QStringLiteral("IMG0000003C.JPG"), QStringLiteral("imgzz.jpg") }));

        // Without an argument, everything the listing would give is deleted; the subfolder, its
        // file, other.jpg and the referenced 0x1A stay.
        db->deleteTrashImages();
        QCOMPARE(tree(imageFolder),
                 (QStringList { QStringLiteral("custom-files/"),
                                QStringLiteral("custom-files/img00000005.jpg"), pictureName(0x1A),
                                QStringLiteral("other.jpg") }));
    }

    // Pictures that only the template record, an Icon value or a person
    // refers to used to count as trash and were deleted.
    void trashCountsTemplateIconAndPersonReferences()
    {
        addPictures({ 0x1A, 0x21, 0x22, 0x23, 0x24 });
        db->doc.defLine->setListIdNameImg(ImagesField, { idNameImg(0x21, QStringLiteral("d")) },
                                          QStringLiteral("images"));
        CDataFile::slinedata *item = db->doc.lines.at(0);
        item->setSdtIcon(IconField, CDataFile::SDTIcon(0x22, 7, {}, QStringLiteral("icon")),
                         QStringLiteral("icon"));
        CDataFile::sPerson person;
        person.fullName = QStringLiteral("Ann Lee");
        person.images.append(idNameImg(0x23, QStringLiteral("portrait")));
        db->doc.persons.append(person);

        QCOMPARE(trashNames(), QStringList { pictureName(0x24) });
        // Only 0x24 goes; the template, Icon and person references keep 0x21, 0x22 and 0x23.
        db->deleteTrashImages(db->getTrashImages());
        QCOMPARE(tree(imageFolder),
                 (QStringList { pictureName(0x1A), pictureName(0x21), pictureName(0x22),
                                pictureName(0x23) }));
    }

    // A list made earlier must not delete a picture referred to since then,
    // nor anything that is not a picture of the image folder.
    void deleteTrashKeepsFilesReferencedSinceListing()
    {
        addPictures({ 0x1A, 0x30, 0x31 });
        const QString outside = home->filePath(QStringLiteral("x/coins.skn"));
        // Lists 0x30 and 0x31; the new item then refers to 0x31 and the database file itself is
        // added, so only 0x30 may be deleted.
        QStringList listed = db->getTrashImages();
        QCOMPARE(listed.size(), 2);
        addItem(*db, QStringLiteral("two"), { 0x31 });
        listed << outside;
        db->deleteTrashImages(listed);
        QCOMPARE(tree(imageFolder), (QStringList { pictureName(0x1A), pictureName(0x31) }));
        QVERIFY(QFileInfo::exists(outside));
    }

    // Two databases whose files differ after the first "." share one image
    // folder; the references of the other one cannot be seen from here.
    void trashRefusedWhenAnotherDatabaseSharesTheFolder()
    {
        addPictures({ 0x1A, 0x40 });
        // coins.2019.skn has the same base, coins, up to its first dot, so its image folder is
        // also x/coins/.
        const QString twin = home->filePath(QStringLiteral("x/coins.2019.skn"));
        QVERIFY(writeDatabase(twin, QStringLiteral("other-id"), QStringLiteral("twin")));
        const QStringList listed = db->getTrashImages();
        QCOMPARE(listed.size(), 1);

        // Once the twin is known, nothing is listed, an earlier listing deletes nothing, and one
        // error message is shown.
        settings->databases.append(twin);
        QVERIFY(db->getTrashImages().isEmpty());
        db->deleteTrashImages(listed);
        QVERIFY(QFileInfo::exists(imageFolder + pictureName(0x40)));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages.at(0).startsWith(QStringLiteral("Error / ")));
    }

    void noImageFolderNoTrash()
    {
        // With the folder gone, and then with no folder set at all, the listing is empty.
        QVERIFY(QDir(imageFolder).removeRecursively());
        QVERIFY(db->getTrashImages().isEmpty());
        storage->getSettings()->setDocFolder(QString());
        db->docFolder.clear();
        QVERIFY(db->getTrashImages().isEmpty());
    }
};

// The settings object builds the style's pixmaps, which need a GUI
// application.
QTEST_MAIN(tst_DbTrashImages)

#include "tst_trashimages.moc"
