// The three shift commands. Each checks that the caller is the user (or the shift's owner) before it logs
// or touches anything of its own.
#include "modules/shifts/handler.h"

#include <fmt/format.h>

#include "core/log.h"
#include "modules/session/checks.h"
#include "modules/shifts/service.h"

namespace varno::shifts::handler {

namespace {
constexpr const char* kTarget = "varno_lib::modules::shifts::handler";
}  // namespace

cmd::Result open_shift(const cmd::Context& ctx, const std::string& user_id) {
  session::require_same_user(ctx.sess(), ctx.pool(), user_id);
  log::debug(kTarget, fmt::format("[shifts::handler] open_shift called user_id={}", user_id));
  return service::open_shift(ctx.pool(), user_id).to_json();
}

cmd::Result get_current_shift(const cmd::Context& ctx, const std::string& user_id) {
  session::require_same_user(ctx.sess(), ctx.pool(), user_id);
  log::debug(kTarget, fmt::format("[shifts::handler] get_current_shift called user_id={}", user_id));
  auto shift = service::get_current_shift(ctx.pool(), user_id);
  return shift ? shift->to_json() : cmd::Result(nullptr);
}

cmd::Result close_shift(const cmd::Context& ctx, const std::string& shift_id) {
  session::require_shift_owner(ctx.sess(), ctx.pool(), shift_id);
  log::debug(kTarget, fmt::format("[shifts::handler] close_shift called shift_id={}", shift_id));
  return service::close_shift(ctx.pool(), shift_id).to_json();
}

}  // namespace varno::shifts::handler
