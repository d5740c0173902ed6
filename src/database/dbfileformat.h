#pragma once

#include <QSize>
#include <QString>

// Fixed values and small tables of the database file (".skn").
namespace DbFileFormat {

// The format written by this program. Readers accept every version up to
// currentVersion (a load no negative one) and read those before
// oldestVersion like oldestVersion.
constexpr qint32 currentVersion = 535;
constexpr qint32 oldestVersion = 511;
// QDataStream::Qt_4_8: every database file is written with this encoding.
constexpr int streamVersion = 12;

// The file starts with a C string of this length (terminating zero included).
constexpr int magicLength = 27;
// The magic text with its terminating zero, magicLength bytes.
const char *magic();

// Results of CDataFile::load.
constexpr int loadOk = 0;
constexpr int loadNotDatabase = -1;
constexpr int loadNewerVersion = -1000;
// The open database's formulas run (an event served during their wait):
// it cannot be replaced now.
constexpr int loadWhileFormulasRun = -2;

// Place of a field in the single preview layout of files of version 513 and
// older, which stored none: false when the identifier is not one of the
// predefined ones (the definition then keeps its values).
bool oldLayoutPlace(const QString &fieldId, qint32 &layoutOrder, qint32 &layoutRegion);

// Files written before field definitions carried "SUBVERSION" stored the
// largest picture size as a width only; this gives the square that the width
// stood for, or the size unchanged when the width is not one of them.
QSize squaredMaxImageSize(const QSize &size);

} // namespace DbFileFormat
