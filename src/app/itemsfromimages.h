#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class CAppSettings;
class CDataFile;
class CStorage;
class CThumbIconTasks;
class QWidget;

// Items from picture files: one new item per file, in the given order, with
// the file's base name in field 0 and the picture in every Image List field.
// Items are made on the GUI thread; their thumbnails are made on the global
// thread pool, at most a batch of 50 at a time, and the command ends only
// when every thumbnail task it started has ended. The workspace's
// createItemFromImage slots forward here.
class ItemsFromImages : public QObject
{
    Q_OBJECT

public:
    // The batch of thumbnail tasks that runs before the next file is taken.
    static constexpr int kBatch = 50;

    ItemsFromImages(CDataFile *dataFile, CStorage *storage, CAppSettings *settings,
                    QWidget *dialogParent);

    // Runs after the items were made, while the progress box still shows:
    // the grid, the category menu, the cards, the command states, the status
    // line and the statistics.
    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    // The whole command, under a progress box; files the image store refused
    // are named to the user once at the end. Returns the number of items
    // made: none while the database's formulas run (the user is told).
    int run(const QStringList &paths);
    // Makes and appends the item of one file and starts its thumbnail task
    // on tasks. Returns the item's position, or -1 when the database has no
    // fields or its formulas run (nothing is appended).
    int createItem(const QString &path, CThumbIconTasks &tasks);

    // The files of the last run (or createItem) that the image store
    // refused, each with the store's reason.
    QStringList refusedFiles() const { return m_refused; }

signals:
    // The file at index of the run is about to become an item.
    void fileStarting(int index);

private:
    void reportRefused();

    CDataFile *m_pDataFile;
    CStorage *m_pStorage;
    CAppSettings *m_pSettings;
    QWidget *m_pDialogParent;
    std::function<void()> m_refresh;
    QStringList m_refused;
};
