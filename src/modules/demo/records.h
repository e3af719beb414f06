// The answer of seed_demo_data: how many rows this call inserted into each reference table.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

namespace varno::demo {

struct DemoSeedResult {
  std::uint32_t categories = 0;
  std::uint32_t units = 0;
  std::uint32_t payment_methods = 0;

  nlohmann::ordered_json to_json() const {
    return {{"categories", categories}, {"units", units}, {"payment_methods", payment_methods}};
  }
};

}  // namespace varno::demo
