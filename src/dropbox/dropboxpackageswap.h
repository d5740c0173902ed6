#pragma once

#include <QString>

// Replaces the database file and the image folder of a package by
// downloaded ones that lie inside the same package, keeping the old ones in
// a backup until the caller removes it. Everything moves by renaming on the
// package's own file system: nothing is copied, and each move happens whole
// or not at all. What has moved is remembered, so that restore() puts the
// old files back from any point of a failed replacement.
class DropboxPackageSwap
{
public:
    // database and images: the package's database file and image folder;
    // backupDatabase and backupImages: their places in the backup, whose
    // folder must exist; newDatabase and newImages: the downloaded ones.
    DropboxPackageSwap(const QString &database, const QString &images,
                       const QString &backupDatabase, const QString &backupImages,
                       const QString &newDatabase, const QString &newImages);

    // Moves the old files into the backup (a missing one is left out); false
    // when one of them cannot move.
    bool backUp();
    // Moves the downloaded files into the package: a regular database file
    // and a real folder only; false when either cannot move.
    bool placeNew();
    // Takes out what placeNew() put in and moves the old files back; true
    // when the package holds them again.
    bool restore();

private:
    QString m_database;
    QString m_images;
    QString m_backupDatabase;
    QString m_backupImages;
    QString m_newDatabase;
    QString m_newImages;
    bool m_movedDatabase = false;
    bool m_movedImages = false;
    bool m_placedDatabase = false;
    bool m_placedImages = false;
};
