// Precompiled header: the Qt headers nearly every file includes.
#pragma once

#ifdef __cplusplus
#include <QtCore>
#ifdef QT_GUI_LIB
#include <QtGui>
#endif
#endif
