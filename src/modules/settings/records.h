// The settings module's records: the shop's requisites (StoreSettings) and the POS stock policy
// (PosSettings), with their JSON forms. Storage keys live here too, so queries and tests agree on them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cmd/record_fields.h"

namespace varno::settings {

// The four requisites; "" means not set. Texts are kept exactly as typed (no trimming, no format check).
struct StoreSettings {
  std::string store_name;
  std::string store_address;
  std::string store_iin;
  std::string store_phone;

  nlohmann::ordered_json to_json() const;
  // An object with the four keys (others ignored) or an array of four strings. Throws cmd::ValueError.
  static StoreSettings from_json(const nlohmann::json& v);

  bool operator==(const StoreSettings&) const = default;
};

inline constexpr auto kStoreSettingsFields = cmd::fields(
    cmd::field("storeName", &StoreSettings::store_name), cmd::field("storeAddress", &StoreSettings::store_address),
    cmd::field("storeIin", &StoreSettings::store_iin), cmd::field("storePhone", &StoreSettings::store_phone));

inline nlohmann::ordered_json StoreSettings::to_json() const { return cmd::write_record(*this, kStoreSettingsFields); }

inline StoreSettings StoreSettings::from_json(const nlohmann::json& v) {
  return cmd::read_record<StoreSettings>(v, "StoreSettings", kStoreSettingsFields);
}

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
