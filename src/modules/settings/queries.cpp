// The store_settings statements with their DEBUG events. The update runs in a plain (deferred)
// transaction so that a reader sees the four old values or the four new ones, never a mix.
#include "modules/settings/queries.h"

#include <fmt/format.h>

#include "core/log.h"
#include "db/error.h"

namespace varno::settings::queries {

namespace {
// Keeps the shop's settings as key and value text rows, one row per setting. The requisites are
// gathered from up to four rows into a StoreSettings and written back as four upserts, while the
// stock policy is a single row read and written on its own. Database errors are converted here, so
// callers see the application's error type instead of db::DbError.
constexpr std::string_view kTarget = "varno_lib::modules::settings::queries";

// ON CONFLICT(key) needs a unique or primary key constraint on key, or SQLite rejects the
// statement. With it, the first save and later ones are the same call.
constexpr const char* kUpsert =
    "INSERT INTO store_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
}  // namespace

StoreSettings get_store_settings(db::Pool& pool) {
  log::debug(kTarget, "[settings::queries] get_store_settings");
  StoreSettings s;
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare(
        "SELECT key, value FROM store_settings WHERE key IN ('store_name', 'store_address', 'store_iin', "
        "'store_phone')");
    while (st.step()) {
      std::string key = st.text(0);
      std::string value = st.text(1);
      // The key is a std::string, so == compares text and not pointers. A field whose row is
      // absent is never assigned and stays empty.
      if (key == kStoreName)
        s.store_name = std::move(value);
      else if (key == kStoreAddress)
        s.store_address = std::move(value);
      else if (key == kStoreIin)
        s.store_iin = std::move(value);
      else if (key == kStorePhone)
        s.store_phone = std::move(value);
    }
  } catch (const db::DbError& e) {
    throw db::from_db_error(e);
  }
  log::debug(kTarget, fmt::format("[settings::queries] loaded name={} address={} iin={} phone={}", s.store_name,
                                  s.store_address, s.store_iin, s.store_phone));
  return s;
}

void update_store_settings(db::Pool& pool, const StoreSettings& s) {
  log::debug(kTarget, fmt::format("[settings::queries] update_store_settings name={} address={} iin={} phone={}",
                                  s.store_name, s.store_address, s.store_iin, s.store_phone));
  try {
    auto conn = pool.acquire();
    // Declared after conn, so it is destroyed first, while the connection is still held. A throw
    // from one of the upserts skips the commit.
    db::Transaction tx(conn, db::Transaction::Mode::Deferred);
    conn->execute(kUpsert, kStoreName, s.store_name);
    conn->execute(kUpsert, kStoreAddress, s.store_address);
    conn->execute(kUpsert, kStoreIin, s.store_iin);
    conn->execute(kUpsert, kStorePhone, s.store_phone);
    tx.commit();
  } catch (const db::DbError& e) {
    throw db::from_db_error(e);
  }
  log::debug(kTarget, "[settings::queries] update_store_settings committed");
}

bool get_block_zero_stock(db::Pool& pool) {
  try {
    auto conn = pool.acquire();
    auto st = conn->prepare("SELECT value FROM store_settings WHERE key = 'block_zero_stock'");
    // With no row the answer is to block, the same default as PosSettings.
    if (!st.step()) return true;
    // The match is exact: "False", "0" or an empty value still gives true.
    return st.text(0) != "false";
  } catch (const db::DbError& e) {
    throw db::from_db_error(e);
  }
}

// The text written must stay in step with the comparison in get_block_zero_stock; storing "0" for
// false, say, would read back as blocking.
void set_block_zero_stock(db::Pool& pool, bool block) {
  try {
    auto conn = pool.acquire();
    conn->execute(
        "INSERT INTO store_settings (key, value) VALUES ('block_zero_stock', ?) ON CONFLICT(key) DO UPDATE SET "
        "value = excluded.value",
        std::string(block ? "true" : "false"));
  } catch (const db::DbError& e) {
    throw db::from_db_error(e);
  }
}

}  // namespace varno::settings::queries
