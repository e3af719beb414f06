// A list answer: the JSON array of each record's to_json(), in the list's order.
#pragma once

#include <vector>

#include "cmd/command.h"

namespace varno::cmd {

template <class R>
Result json_array(const std::vector<R>& records) {
  Result out = Result::array();
  for (const auto& r : records) out.push_back(r.to_json());
  return out;
}

}  // namespace varno::cmd
