#pragma once
// GTK and WebKit are used only on the main thread; work that starts elsewhere is handed to it.
#include <functional>

namespace quorvalix {

// Runs `work` on the main thread: at once when called there while the loop runs, otherwise at
// the next loop turn.
// Thread-safe.
void onMainThread(std::function<void()> work);

}  // namespace quorvalix
