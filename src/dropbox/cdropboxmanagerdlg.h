#pragma once

// The sign-in window of the Dropbox Manager leaves this flag set when the
// user cancels it; the engine reads and clears it after a listing.
extern bool CDropBoxManagerDlg_loginWasCanceled;

class CDropBoxManagerDlg
{
public:
    // The flag; with clear set it is cleared after reading.
    static bool wasLoginCanceled(bool clear);
    static void setWasLoginCanceled(bool canceled);
};
