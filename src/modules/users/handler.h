// The users commands' entries: session check, the handler's log line, the service call, the JSON answer.
// Arguments are read by commands.cpp before these run.
#pragma once

#include <string>

#include "cmd/command.h"

namespace varno::users::handler {

cmd::Result get_login_info(const cmd::Context& ctx);
cmd::Result get_users(const cmd::Context& ctx);
cmd::Result authenticate(const cmd::Context& ctx, const std::string& user_id, const std::string& pin);
cmd::Result get_pin_lockout_remaining(const cmd::Context& ctx, const std::string& user_id);
cmd::Result setup_initial_pin(const cmd::Context& ctx, const std::string& user_id, const std::string& new_pin);
cmd::Result logout(const cmd::Context& ctx);
cmd::Result create_user(const cmd::Context& ctx, const std::string& caller_id, const std::string& name,
                        const std::string& role, const std::string& pin);
cmd::Result update_user(const cmd::Context& ctx, const std::string& caller_id, const std::string& id,
                        const std::string& name, const std::string& role);
cmd::Result delete_user(const cmd::Context& ctx, const std::string& caller_id, const std::string& id);
cmd::Result change_pin(const cmd::Context& ctx, const std::string& caller_id, const std::string& id,
                       const std::string& new_pin);

}  // namespace varno::users::handler
