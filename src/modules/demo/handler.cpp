// The demo module's command entries: session check, one DEBUG line, the service's answer.
#include "modules/demo/handler.h"

#include "core/log.h"
#include "modules/demo/service.h"
#include "modules/session/checks.h"

namespace varno::demo::handler {

namespace {
constexpr std::string_view kTarget = "varno_lib::modules::demo::handler";
}

cmd::Result check_first_launch(const cmd::Context& ctx) {
  session::require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::check_first_launch");
  return service::check_first_launch(ctx.pool());
}

cmd::Result seed_demo_data(const cmd::Context& ctx) {
  session::require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::seed_demo_data");
  return service::seed_demo_data(ctx.pool()).to_json();
}

}  // namespace varno::demo::handler
