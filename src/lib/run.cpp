// run(): installs logging and announces the start. The window and start-up block attach here.
#include "lib/run.h"

#include "core/log.h"

namespace varno {

int run(int argc, char** argv) {
  (void)argc;
  (void)argv;
  log::init_from_env();
  log::info("varno_lib", "Starting Varno v0.1.0");
  return 0;
}

}  // namespace varno
