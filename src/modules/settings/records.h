// The settings module's records: the shop's requisites (StoreSettings) and the POS stock policy
// (PosSettings), with their JSON forms. Storage keys live here too, so queries and tests agree on them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cmd/args.h"

namespace varno::settings {

// The four requisites; "" means not set. Texts are kept exactly as typed (no trimming, no format check).
struct StoreSettings {
  std::string store_name;
  std::string store_address;
  std::string store_iin;
  std::string store_phone;

  nlohmann::ordered_json to_json() const {
    return {{"storeName", store_name},
            {"storeAddress", store_address},
            {"storeIin", store_iin},
            {"storePhone", store_phone}};
  }

  // An object with the four keys (others ignored) or an array of four strings. Throws cmd::ValueError.
  static StoreSettings from_json(const nlohmann::json& v) {
    cmd::RecordReader r(v, "StoreSettings",
                        {{"storeName", cmd::FieldKind::Text},
                         {"storeAddress", cmd::FieldKind::Text},
                         {"storeIin", cmd::FieldKind::Text},
                         {"storePhone", cmd::FieldKind::Text}});
    return StoreSettings{r.text(0), r.text(1), r.text(2), r.text(3)};
  }

  bool operator==(const StoreSettings&) const = default;
};

// The POS stock policy: true blocks a sale that needs more than the stock journal holds.
struct PosSettings {
  bool block_zero_stock = true;

  nlohmann::ordered_json to_json() const { return {{"blockZeroStock", block_zero_stock}}; }
};

// Row keys of the store_settings table.
inline constexpr const char* kStoreName = "store_name";
inline constexpr const char* kStoreAddress = "store_address";
inline constexpr const char* kStoreIin = "store_iin";
inline constexpr const char* kStorePhone = "store_phone";
inline constexpr const char* kBlockZeroStock = "block_zero_stock";

}  // namespace varno::settings
