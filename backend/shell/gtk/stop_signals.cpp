/*
 * Turns termination signals into main-loop sources that share one callback and last as long as the
 * object.
 */
#include "shell/gtk/stop_signals.hpp"

#include <glib-unix.h>

#include <csignal>

namespace quorvalix {

StopSignals::StopSignals(std::function<void()> stop) : stop_(std::move(stop)) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    sources_.push_back(g_unix_signal_add(
        signal,
        +[](gpointer self) -> gboolean {
          static_cast<StopSignals*>(self)->stop_();
          // Stays installed, so the destructor's g_source_remove still finds its id.
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

StopSignals::~StopSignals() {
  for (const unsigned source : sources_) g_source_remove(source);
}

}  // namespace quorvalix
