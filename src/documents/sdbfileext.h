#pragma once

#include "cdatafile.h"

// One remembered database of the database manager page: the header peek of
// its file and the image and file counts of its folder, which the page fills
// when it first shows the database's details.
struct sDBFileExt : public CDataFile::sDBFile
{
    int numOfImages = -1; // -1: not counted yet
    QString sizeOfImages;
    int numOfUserFiles = -1; // -1: not counted yet
    QString sizeOfUserFiles;
    // The header was read. The page drops a database whose header cannot
    // be read (missing file, foreign or newer format) from its cards.
    bool readable = false;
    // The header has been read or found unreadable by the current pass.
    bool loaded = false;
    // Size text of the file and its folder, as the last read found it.
    QString sizeText;

    int *get_pNumOfImages() { return &numOfImages; }
    QString *get_pSizeOfImages() { return &sizeOfImages; }
    int *get_pNumOfUserFiles() { return &numOfUserFiles; }
    QString *get_pSizeOfUserFIles() { return &sizeOfUserFiles; }
};
