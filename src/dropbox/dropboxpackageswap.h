#pragma once

#include <QString>

// Replaces a package's database file and image folder by downloaded ones
// that lie inside the same package. The downloads are moved beside the
// database under the work names of a replacement and then swapped in under
// the database's journal (CDataFile::swapInPrepared), every move by a
// rename on the package's own file system, made durable. A kill at any
// point leaves a package that, once its next open has settled it, holds a
// whole database with its own pictures: the old ones or the new ones.
class DropboxPackageSwap
{
public:
    enum class Result {
        Replaced, // the new database and pictures are in place
        Unchanged, // nothing of the package was touched
        RolledBack, // a step of the swap failed; the old ones are back
        Pending // the old ones could not be put back yet; the next open does
    };

    // database: the package's database file (its image folder lies beside
    // it); newDatabase and newImages: the downloaded ones.
    DropboxPackageSwap(const QString &database, const QString &newDatabase,
                       const QString &newImages);

    // Settles an earlier interrupted replacement first, then moves the
    // downloads in: a regular database file and a real folder (or none) only.
    Result replace();

private:
    bool stage();

    QString m_database;
    QString m_newDatabase;
    QString m_newImages;
};
