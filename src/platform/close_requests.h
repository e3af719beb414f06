// The page's say over closing the window: the close-request listeners it registered through the bridge,
// asking it at each close of the title bar, the system or window.close, and closing anyway when it leaves
// a request unanswered while the next one comes. Main thread only.
#pragma once

#include <glib.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace varno::platform {

class CloseRequests {
 public:
  // `ask_page` runs a script in the page; `close` destroys the window (and calls cancel_timer).
  CloseRequests(std::function<void(const std::string& script)> ask_page, std::function<void()> close)
      : ask_page_(std::move(ask_page)), close_(std::move(close)) {}
  CloseRequests(const CloseRequests&) = delete;
  CloseRequests& operator=(const CloseRequests&) = delete;

  // A listener of the page's, by the id the page gets back; removing an unknown id does nothing.
  long listen();
  void unlisten(long id);
  // The page answered the last request and keeps the window open.
  void handled();
  // The page went (a new load, its process ended): its listeners with it.
  void forget(std::string_view why);
  // A close: the page is asked when it listens and can be reached, else the window closes at once.
  void request(bool page_reachable);
  void cancel_timer();

 private:
  std::function<void(const std::string&)> ask_page_;
  std::function<void()> close_;
  std::set<long> listeners_;
  long next_listener_ = 1;
  long requests_ = 0;
  bool unanswered_ = false;
  guint unanswered_timer_ = 0;
};

}  // namespace varno::platform
