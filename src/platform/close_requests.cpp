// Close requests of the window as the page answers them (close_requests.h).
#include "platform/close_requests.h"

#include <fmt/format.h>

#include <utility>

#include "core/log.h"
#include "platform/bridge.h"

namespace varno::platform {

namespace {

// A close request that the page leaves unanswered while a second one arrives closes the window after this.
constexpr guint kUnansweredCloseMs = 3000;

}  // namespace

long CloseRequests::listen() {
  const long id = next_listener_++;
  listeners_.insert(id);
  return id;
}

void CloseRequests::unlisten(long id) { listeners_.erase(id); }

void CloseRequests::handled() {
  unanswered_ = false;
  cancel_timer();
}

void CloseRequests::forget(std::string_view why) {
  if (!listeners_.empty()) log::debug(kShellLogTarget, "close-request listeners dropped", {{"reason", why}});
  listeners_.clear();
  unanswered_ = false;
  cancel_timer();
}

void CloseRequests::request(bool page_reachable) {
  if (listeners_.empty() || !page_reachable) {
    close_();
    return;
  }
  if (unanswered_ && !unanswered_timer_) {
    // The page has not answered the last request: a hung page must not keep the window open.
    unanswered_timer_ = g_timeout_add(
        kUnansweredCloseMs,
        [](gpointer self) -> gboolean {
          auto* requests = static_cast<CloseRequests*>(self);
          requests->unanswered_timer_ = 0;
          log::warn(kShellLogTarget, "[FIX:shell] close request unanswered, closing");
          requests->close_();
          return G_SOURCE_REMOVE;
        },
        this);
  }
  unanswered_ = true;
  ask_page_(fmt::format("window.varno && window.varno.__closeRequested({})", ++requests_));
}

void CloseRequests::cancel_timer() {
  if (unanswered_timer_) g_source_remove(std::exchange(unanswered_timer_, 0));
}

}  // namespace varno::platform
