/*
 * Defines lcBarcode as "kn.barcode"; only warnings and above show by default.
 */
#include "barcodelog.h"

Q_LOGGING_CATEGORY(lcBarcode, "kn.barcode", QtWarningMsg)
