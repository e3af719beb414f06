// run(): installs logging, announces the start, builds the states and the dispatcher, and hands them to
// the shell together with the setup hook.
#include "lib/run.h"

#include <memory>
#include <string_view>

#include "core/log.h"
#include "lib/startup.h"

namespace varno {

namespace {
bool has_flag(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && flag == argv[i]) return true;
  return false;
}
}  // namespace

int run(int argc, char** argv, const ShellRunner& shell) {
  log::init_from_env();
  log::info("varno_lib", "Starting Varno v0.1.0");

  // Shared with every reply in flight, so a command that finishes after the shell has returned still
  // finds its dispatcher.
  auto dispatcher = std::make_shared<Dispatcher>(command_registry());
  dispatcher->manage_session(std::make_shared<users::SessionState>());

  ShellOptions options;
  options.automation = has_flag(argc, argv, "--automation");
  options.setup = [dispatcher](platform::AppHandle& app) {
    dispatcher->set_app_handle(&app);
    setup_hook(app, *dispatcher, DataDirSources::from_environment());
  };
  options.invoke = [dispatcher](std::string name, cmd::Payload payload, ReplyFn reply) {
    return dispatcher->invoke(std::move(name), std::move(payload),
                              [dispatcher, reply = std::move(reply)](Reply r) { reply(std::move(r)); });
  };
  return shell(argc, argv, std::move(options));
}

}  // namespace varno
