// The catalog's command entries: read the arguments, apply the session check, log the call, run the
// service and write its answer as JSON.
#pragma once

#include "cmd/command.h"

namespace varno::catalog::handler {

cmd::Result get_units(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result create_unit(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result update_unit(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result delete_unit(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result get_categories(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result create_category(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result update_category(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result delete_category(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result get_suppliers(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result create_supplier(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result update_supplier(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result delete_supplier(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result get_payment_methods(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result create_payment_method(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result update_payment_method(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result delete_payment_method(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result get_products(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result get_product(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result create_product(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result update_product(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result delete_product(const cmd::Context& ctx, const cmd::Args& args);

}  // namespace varno::catalog::handler
