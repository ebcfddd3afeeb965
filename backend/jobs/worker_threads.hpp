#pragma once
// Work over many items shared by a few threads, the calling one among them: unpacking an archive
// and checking the installed files both read and write on two threads while one waits on the disk.
#include <functional>

namespace quorvalix {

// Calls `work(worker)` on the calling thread (worker 0) and, when there are at least two `items`,
// on `threads - 1` threads more (workers 1, 2…), and returns once every call has returned. Each
// call takes items from a source of the caller's until none is left. The first exception a call
// throws is rethrown here once all have returned; `stopOthers` runs as it is caught, so that the
// other calls end at their next item. Thread-safe as `work` and `stopOthers` are.
void runOnWorkerThreads(unsigned threads, std::size_t items,
                        const std::function<void(unsigned worker)>& work,
                        const std::function<void()>& stopOthers = {});

}  // namespace quorvalix
