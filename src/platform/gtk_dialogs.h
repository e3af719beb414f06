// The native dialogs in their GTK form: a non-blocking GtkMessageDialog, and GtkFileChooserNative for save
// and open, shown on the main thread while the asking worker thread waits for the choice.
#pragma once

#include <gtk/gtk.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/app_handle.h"

namespace varno::platform {

class GtkDialogs : public Dialogs {
 public:
  // `parent` answers the window the dialogs belong to (nullptr once it is gone); called on the main thread.
  explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  void show_message(const std::string& title, const std::string& text, MessageKind kind,
                    std::function<void()> on_closed) override;
  std::optional<std::filesystem::path> save_file(const std::string& title, const std::string& default_name,
                                                 const std::vector<FileFilter>& filters) override;
  std::optional<std::filesystem::path> open_file(const std::string& title,
                                                 const std::vector<FileFilter>& filters) override;

  // On the main thread: messages asked for from now on wait, in order, until release() shows them.
  void hold();
  void release();

  // The event loop has ended: every waiting chooser answers "cancelled" and no new one opens.
  void shut_down();

 private:
  struct Choice;
  std::optional<std::filesystem::path> choose(GtkFileChooserAction action, const std::string& title,
                                              const std::string& default_name, const std::vector<FileFilter>& filters);
  void open_chooser(const std::shared_ptr<Choice>& choice);

  std::function<GtkWindow*()> parent_;
  // Main thread only.
  bool held_ = false;
  std::vector<std::function<void()>> waiting_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool shut_down_ = false;
};

}  // namespace varno::platform
