// Who is logged in: the user id behind a read-write lock, and the mutex that serialises login, first PIN
// set-up and logout. Lives from start to exit; never stored. The command layer hands it to every command
// that asks for it; the session module reads and writes it.
#pragma once

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

namespace varno::cmd {

struct SessionState {
  // Session checks copy the id under the read lock and query the database after releasing it.
  std::optional<std::string> current() const {
    std::shared_lock lk(lock);
    return current_user_id;
  }
  // Only login, first PIN set-up and logout write it, holding login_mutex.
  void set(std::optional<std::string> id) {
    std::unique_lock lk(lock);
    current_user_id = std::move(id);
  }

  mutable std::shared_mutex lock;
  std::optional<std::string> current_user_id;
  std::mutex login_mutex;
};

}  // namespace varno::cmd
