#include "shell/gtk/main_thread.hpp"

#include <glib.h>

namespace quorvalix {

void onMainThread(std::function<void()> work) {
  // Only the main thread ever holds the default context. g_main_context_invoke would also run
  // `work` at once on a worker while nobody holds it (before the loop starts, between the closing
  // turns), so a worker's work is always queued instead.
  if (g_main_context_is_owner(nullptr)) {
    work();
    return;
  }
  auto* heap = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quorvalix
