#pragma once

// Qt is not built with the thread sanitizer, so it cannot see how the thread
// pool hands a runnable to its worker, nor how a queued call reaches the GUI
// thread. Code that relies on such a hand-over states it with these: the
// sending side releases the object, the receiving side acquires it. Without
// the sanitizer they do nothing.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define KN_HANDOVER_RELEASE(p) __tsan_release(p)
#define KN_HANDOVER_ACQUIRE(p) __tsan_acquire(p)
#else
#define KN_HANDOVER_RELEASE(p) ((void)(p))
#define KN_HANDOVER_ACQUIRE(p) ((void)(p))
#endif
