#pragma once

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Runs work(item) for every item, on as many threads as the global thread
// pool allows (the calling thread is one of them), and returns when every
// item is done. The threads are plain ones, started and joined here, so the
// thread sanitizer sees the items go to the workers and come back; the
// hand-overs of a Qt thread pool engine happen inside Qt, out of its sight.
template <typename Item, typename Work>
void forEachInParallel(std::vector<Item> &items, const Work &work)
{
    if (items.empty())
        return;
    std::atomic<size_t> next { 0 };
    const auto drain = [&items, &work, &next] {
        for (size_t i = next.fetch_add(1); i < items.size(); i = next.fetch_add(1))
            work(items[i]);
    };
    const size_t threads = std::min(items.size(),
        size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount())));
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(drain);
    drain();
    for (std::thread &helper : helpers)
        helper.join();
}
