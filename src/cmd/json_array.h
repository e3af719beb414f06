// Lists of records as JSON: the array of each record's to_json(), in the list's order. json_array makes a
// value to nest inside another; array_text writes a list that is the whole answer, record by record.
#pragma once

#include <vector>

#include "cmd/result.h"

namespace varno::cmd {

template <class R>
Json json_array(const std::vector<R>& records) {
  Json out = Json::array();
  for (const auto& r : records) out.push_back(r.to_json());
  return out;
}

template <class R>
ArrayText array_text(const std::vector<R>& records) {
  ArrayText out;
  for (const auto& r : records) out.push_back(r.to_json());
  return out;
}

}  // namespace varno::cmd
