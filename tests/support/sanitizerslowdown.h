#pragma once

#include <QtGlobal>

namespace TestSupport {

// How many times longer the code under test may take in a sanitizer build;
// the same factors stretch the time limits of the tests themselves
// (cmake/KnHelpers.cmake). A time limit that a test hands to the code under
// test grows by it.
#if defined(__SANITIZE_THREAD__)
constexpr int sanitizerSlowdown = 6;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int sanitizerSlowdown = 3;
#else
constexpr int sanitizerSlowdown = 1;
#endif

// How many times longer than on a quiet machine a wait for an event may take
// on a busy one: the suite runs one test per processor, often beside other
// builds. CTest hands every test KN_TEST_LOAD_FACTOR (the CMake setting of the
// same name, which stretches CTest's own limits alike).
inline int loadFactor()
{
    bool ok = false;
    const int factor = qEnvironmentVariableIntValue("KN_TEST_LOAD_FACTOR", &ok);
    return ok && factor > 0 ? factor : 4;
}

// The limit of a wait for something that takes at most quietMs on a quiet
// machine. A wait ends as soon as its event comes, so a generous limit costs
// nothing unless the program is wrong. Never a limit handed to the code under
// test: a test that depends on the code being quick enough depends on the
// machine.
inline int eventWait(int quietMs)
{
    return quietMs * sanitizerSlowdown * loadFactor();
}

} // namespace TestSupport
