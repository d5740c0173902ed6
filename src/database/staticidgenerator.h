#pragma once

#include <QtGlobal>

#include <functional>

// Where CDataFile::OnChectDBToUStaticID draws its candidate ids from:
// CDataFile::OnGenerateStaticID(2) unless a test puts another source in
// place (one that repeats itself, for example). An empty function restores
// the default.
namespace StaticIdGenerator {

using Generator = std::function<qint64()>;
void set(Generator generator);
qint64 next();

} // namespace StaticIdGenerator
