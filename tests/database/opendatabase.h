#pragma once

// The objects behind an open database in the file tests: a temporary home
// folder, the application settings, an image store with default settings and
// the database on them. They are declared in the order they are built, so
// that each is destroyed before what it uses; close() frees them in the same
// reverse order. A test class derives from it and calls open() (or
// openStore() and newDatabase()) in init() and close() in cleanup().

#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "testsupport.h"

#include <memory>

struct OpenDatabase
{
    std::unique_ptr<TestSupport::KnHome> home;
    std::unique_ptr<CAppSettings> settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> db;

    // Builds the home folder, then the settings and the image store; false,
    // with nothing more built, when the home folder could not be made.
    bool openStore()
    {
        home = std::make_unique<TestSupport::KnHome>();
        if (!home->isValid())
            return false;
        settings = std::make_unique<CAppSettings>();
        storage = std::make_unique<CStorage>(nullptr, CStorageSettings());
        return true;
    }

    // A new empty database on the image store and the settings.
    std::unique_ptr<CDataFile> newDatabase() const
    {
        return std::make_unique<CDataFile>(storage.get(), settings.get(), false);
    }

    // openStore(), then an empty database in db.
    bool open()
    {
        if (!openStore())
            return false;
        db = newDatabase();
        return true;
    }

    void close()
    {
        db.reset();
        storage.reset();
        settings.reset();
        home.reset();
    }
};
