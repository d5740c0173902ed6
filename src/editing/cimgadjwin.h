#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CImgAdj;
class CStorage;

// The Edit Image window: a fixed 800 x 640 titled window with only a close
// button, hosting one CImgAdj. Escape, Return and Enter do nothing, so the
// dialog ends through "Ok", "Cancel" or the close button.
//
// Use: setImage on the content, changePage with the "Crop image" row, run
// the window, then read the content's result (0 after OK) and its full
// result buffer.
class CImgAdjWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CImgAdjWin(QWidget *parent, CStorage *storage, CAppSettings *settings);

    CImgAdj *m_pImgAdj = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
