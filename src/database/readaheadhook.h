#pragma once

#include <functional>

// Test hook of CDataFile::startReadAhead, which gives no read (the open
// then reads the file itself) where no thread can be made.
namespace ReadAheadHook {

// hook is called just before the thread of a read ahead is made; one that
// throws std::system_error stands for a system out of threads, as
// std::thread does there. Empty to remove.
void set(std::function<void()> hook);

// hook is called on the thread of each read ahead started from now on,
// before it reads. Empty to remove.
void setOnReadingThread(std::function<void()> hook);

} // namespace ReadAheadHook
