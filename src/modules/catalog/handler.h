// The catalog's command entries: apply the session check, log the call, run the service and write its
// answer as JSON. Registered by commands.cpp, which reads their arguments.
#pragma once

#include <optional>
#include <string>

#include "cmd/command.h"
#include "modules/catalog/queries.h"

namespace varno::catalog::handler {

using OptText = std::optional<std::string>;

// The get_ commands need a user's session, the create_, update_ and delete_ commands the owner's.
// A refusal is thrown before the service runs.
cmd::Result get_units(const cmd::Context& ctx);
// Answers with the created unit as JSON, as the other creates do for their entity.
cmd::Result create_unit(const cmd::Context& ctx, const std::string& name);
cmd::Result update_unit(const cmd::Context& ctx, const std::string& id, const std::string& name);
// Answers null on success; failures are thrown.
cmd::Result delete_unit(const cmd::Context& ctx, const std::string& id);
cmd::Result get_categories(const cmd::Context& ctx);
cmd::Result create_category(const cmd::Context& ctx, const std::string& name);
cmd::Result update_category(const cmd::Context& ctx, const std::string& id, const std::string& name);
cmd::Result delete_category(const cmd::Context& ctx, const std::string& id);
cmd::Result get_suppliers(const cmd::Context& ctx);
// `phone` may hold no value; the name is required.
cmd::Result create_supplier(const cmd::Context& ctx, const std::string& name, const OptText& phone);
cmd::Result update_supplier(const cmd::Context& ctx, const std::string& id, const std::string& name,
                            const OptText& phone);
cmd::Result delete_supplier(const cmd::Context& ctx, const std::string& id);
cmd::Result get_payment_methods(const cmd::Context& ctx);
cmd::Result create_payment_method(const cmd::Context& ctx, const std::string& name, bool is_cash);
// Takes the method's whole editable state: name and both flags are written together.
cmd::Result update_payment_method(const cmd::Context& ctx, const std::string& id, const std::string& name, bool is_cash,
                                  bool is_active);
cmd::Result delete_payment_method(const cmd::Context& ctx, const std::string& id);
// Returns the array text that the service has already written, where the other lists are turned
// into an array by the handler.
cmd::Result get_products(const cmd::Context& ctx);
cmd::Result get_product(const cmd::Context& ctx, const std::string& id);
cmd::Result create_product(const cmd::Context& ctx, const queries::ProductInput& form);
// `form` replaces the editable fields as a whole, so a field left empty is not "unchanged". The
// average cost is not part of it.
cmd::Result update_product(const cmd::Context& ctx, const std::string& id, const queries::ProductInput& form);
cmd::Result delete_product(const cmd::Context& ctx, const std::string& id);

}  // namespace varno::catalog::handler
