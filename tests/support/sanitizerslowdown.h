#pragma once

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

} // namespace TestSupport
