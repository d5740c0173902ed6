#include "cdropboxmanagerdlg.h"

bool CDropBoxManagerDlg_loginWasCanceled = false;

bool CDropBoxManagerDlg::wasLoginCanceled(bool clear)
{
    const bool canceled = CDropBoxManagerDlg_loginWasCanceled;
    if (clear)
        CDropBoxManagerDlg_loginWasCanceled = false;
    return canceled;
}

void CDropBoxManagerDlg::setWasLoginCanceled(bool canceled)
{
    CDropBoxManagerDlg_loginWasCanceled = canceled;
}
