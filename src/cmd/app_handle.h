// What the back end may ask of the desktop shell: native dialogs, ending the program, restarting it.
// GTK-free and declared by the command layer, so commands reach the shell without depending on it; the
// shells in src/platform implement it and tests give it a scripted form.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/startup_progress.h"

namespace varno::cmd {

enum class MessageKind { Error, Warning, Info };

struct FileFilter {
  std::string name;                     // "Varno backup"
  std::vector<std::string> extensions;  // {"db"}
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Returns at once; on_closed runs (on any thread) once the user has closed the dialog.
  virtual void show_message(const std::string& title, const std::string& text, MessageKind kind,
                            std::function<void()> on_closed) = 0;
  // Block the calling worker thread (never the GTK main thread) until the user chooses; nullopt = cancelled.
  virtual std::optional<std::filesystem::path> save_file(const std::string& title, const std::string& default_name,
                                                         const std::vector<FileFilter>& filters) = 0;
  virtual std::optional<std::filesystem::path> open_file(const std::string& title,
                                                         const std::vector<FileFilter>& filters) = 0;
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual Dialogs& dialogs() = 0;
  // End the event loop; the process exits with this code.
  virtual void exit(int code) = 0;
  // End the event loop and start the program again (without the page's close guard).
  virtual void restart() = 0;
  // Tells the page, without waiting for it, that a command it is waiting for has reached a stage worth
  // showing (a name such as "restore.checking"); a shell without a page has no one to tell.
  virtual void notify_page(const std::string& notice) { (void)notice; }
  // What the start-up is busy with (nullopt: nothing worth saying), for the window to show while it waits;
  // called from the thread that runs the start-up.
  virtual void startup_step(const std::optional<startup_progress::Step>& step) { (void)step; }
};

}  // namespace varno::cmd
