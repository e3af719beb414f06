// The windowless shell.
#include "platform/headless_shell.h"

#include <cstdio>
#include <optional>

namespace varno {

namespace {

// Answers each dialog at once on the calling thread, so a setup hook that asks something still
// runs to its end with nobody at a screen.
class StderrDialogs : public platform::Dialogs {
 public:
  void show_message(const std::string& title, const std::string& text, platform::MessageKind,
                    std::function<void()> on_closed) override {
    std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
    // Runs before show_message returns, so callers must cope with their callback inside their own
    // call. An empty callback is skipped, since calling an empty std::function throws.
    if (on_closed) on_closed();
  }
  std::optional<std::filesystem::path> save_file(const std::string&, const std::string&,
                                                 const std::vector<platform::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> open_file(const std::string&,
                                                 const std::vector<platform::FileFilter>&) override {
    return std::nullopt;
  }
};

class HeadlessApp : public platform::AppHandle {
 public:
  platform::Dialogs& dialogs() override { return dialogs_; }
  void exit(int code) override {
    // The first request wins: exit(3) followed by exit(0) or restart() still answers 3.
    if (!exit_code) exit_code = code;
  }
  void restart() override {
    // No process is started again here; a restart counts as an end with code 0.
    if (!exit_code) exit_code = 0;
  }
  std::optional<int> exit_code;

 private:
  StderrDialogs dialogs_;
};

}  // namespace

int run_headless(int argc, char** argv, ShellOptions options) {
  (void)argc;
  (void)argv;
  HeadlessApp app;
  if (options.setup) options.setup(app);
  // Nothing to draw: the start-up's background work need not wait for a screen.
  if (options.first_screen_shown) options.first_screen_shown();
  return app.exit_code.value_or(0);
}

}  // namespace varno
