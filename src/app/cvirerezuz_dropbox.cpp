// The workspace's Dropbox commands: its slots forward to DropboxCommands,
// made on first use with the workspace's parts.
#include "cvirerezuz.h"

#include "aweasomepushbutton.h"
#include "cdropboxmanager.h"
#include "dropboxcommands.h"

// Builds the DropboxCommands once and caches it in m_dropboxCommands, so every later call returns
// the same object. The data file and settings are handed over directly. The progress dialog, the
// document commands and the autosave timer go in only as lambdas, so each is reached at the moment
// DropboxCommands calls it.
DropboxCommands *CVirerezuz::dropboxCommands()
{
    if (m_dropboxCommands)
        return m_dropboxCommands;
    DropboxCommands::Context ctx;
    ctx.db = m_pDataFile;
    ctx.settings = m_pSettings;
    ctx.owner = this;
    ctx.progressDialog = [this] { return progressDialog(); };
    ctx.progressCancelButton = [this] { return progressCancelButton(); };
    ctx.openDocument = [this] { OnOpenDoc(true); };
    ctx.saveDocument = [this] { OnSaveDoc(); };
    ctx.pauseAutosave = [this] { stopTmr(); };
    ctx.resumeAutosave = [this] { startTmr(); };
    // The chooser is copied out of m_dropboxPlaceChooser on each call, so a chooser assigned after
    // the commands were built is still the one used.
    ctx.placeChooser = [this]() -> ::DropboxPlaceChooser { return m_dropboxPlaceChooser; };
    m_dropboxCommands = new DropboxCommands(std::move(ctx), this);
    return m_dropboxCommands;
}

bool CVirerezuz::onSyncDropBox()
{
    return dropboxCommands()->onSyncDropBox();
}

void CVirerezuz::onSyncDropBoxWraper()
{
    // The document buttons are enabled and the database manager's top bar hidden only when the
    // sync reports success; a false result leaves the interface as it was.
    if (!onSyncDropBox())
        return;
    enableDocumentButtons();
    hideDatabaseManagerTopBar();
}

void CVirerezuz::OnSendDropBox()
{
    dropboxCommands()->OnSendDropBox();
}

void CVirerezuz::outMessageBox(const QString &mes)
{
    dropboxCommands()->outMessageBox(mes);
}

void CVirerezuz::dropBoxTokenExpired(const QString &link)
{
    dropboxCommands()->dropBoxTokenExpired(link);
}

void CVirerezuz::regDropBox()
{
    dropboxCommands()->regDropBox();
}

void CVirerezuz::cancelConnectWrapper()
{
    dropboxCommands()->cancelConnectWrapper();
}
