// Database initialisation and the CRLF checksum repair.
#include "db/init.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "core/log.h"
#include "core/page_notices.h"
#include "core/startup_progress.h"
#include "db/migrations.h"

namespace varno::db {

namespace {
constexpr const char* kTarget = "varno_lib::db";

// Write-ahead logging lets readers (reports, lists, snapshots) run beside a writer without making it wait;
// the journal mode is stored in the file, so one switch holds for every connection. FULL syncs the log at
// every commit, so a sale that was answered survives a power cut.
void use_write_ahead_log(Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare("PRAGMA journal_mode = WAL");
  std::string mode = st.step() ? st.text(0) : "";
  if (mode != "wal") log::warn(kTarget, "database stays out of write-ahead logging", {{"journal_mode", mode}});
}

// Sales per product (the product list's counts); the stock journal per product with its quantities, so a
// product's stock is read from the index alone; every column the reports read of a sale, in time order,
// so that a period's sales are one stretch of the index read in order (the table holds them in the order
// they were written, which a restored or generated file need not share with their times) and the sales
// history walks it from its newest end, by time then id, and stops at its cap; and every column the reports
// read of a sale's lines and payments, by sale, so that the reports reach them without the tables' rows.
constexpr ReadIndex kReadIndexes[] = {
    {"idx_sale_lines_product", "CREATE INDEX IF NOT EXISTS idx_sale_lines_product ON sale_lines (product_id)"},
    {"idx_stock_movements_product_quantity",
     "CREATE INDEX IF NOT EXISTS idx_stock_movements_product_quantity ON stock_movements (product_id, quantity)"},
    {"idx_sales_created_report",
     "CREATE INDEX IF NOT EXISTS idx_sales_created_report ON sales (created_at, id, status, shift_id, total)"},
    {"idx_sale_lines_sale_report",
     "CREATE INDEX IF NOT EXISTS idx_sale_lines_sale_report ON sale_lines (sale_id, product_id, quantity, line_total)"},
    {"idx_sale_payments_sale_report",
     "CREATE INDEX IF NOT EXISTS idx_sale_payments_sale_report ON sale_payments (sale_id, payment_method_id, amount)"},
};

// On a large file that never had them this takes seconds, once; the log says where the first start's time went.
void create_read_indexes(Pool& pool) {
  auto conn = pool.acquire();
  std::optional<startup_progress::Doing> shown;  // said in the window from the first index it builds
  for (const auto& index : kReadIndexes) {
    auto st = conn->prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
    st.bind(1, index.name);
    if (!st.step()) throw DbError::no_row();
    bool exists = st.int64(0) != 0;
    if (exists) continue;
    if (!shown) {
      std::error_code ec;
      const auto bytes = std::filesystem::file_size(pool.path(), ec);
      shown.emplace(startup_progress::Step{notice::kStartupIndexes, ec ? 0 : bytes, std::nullopt});
    }
    auto started = std::chrono::steady_clock::now();
    conn->exec_script(index.create_sql);
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    log::info(kTarget, fmt::format("Built index {} in {:.0f} ms", index.name, ms),
              {{"index", std::string(index.name)}, {"elapsed_ms", ms}});
  }
}
}  // namespace

std::span<const ReadIndex> read_indexes() { return kReadIndexes; }

std::uint32_t repair_migration_checksums(Pool& pool) {
  {
    auto conn = pool.acquire();
    auto st = conn->prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, kMigrationsTable);
    st.step();
    if (st.int64(0) == 0) return 0;
  }
  std::uint32_t repaired = 0;
  for (const auto& m : migrations()) {
    std::vector<unsigned char> stored;
    bool have = false;
    {
      auto conn = pool.acquire();
      auto st = conn->prepare(fmt::format("SELECT checksum FROM {} WHERE version = ?", kMigrationsTable));
      st.bind(1, m.version);
      if (st.step() && !st.is_null(0)) {
        stored = st.blob(0);
        have = true;
      }
    }
    if (!have || stored == m.checksum) continue;
    std::string crlf;
    crlf.reserve(m.sql.size() + m.sql.size() / 16);
    for (char c : m.sql) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    if (stored.size() != 48 || stored != sha384(crlf)) continue;
    {
      auto conn = pool.acquire();
      auto st = conn->prepare(fmt::format("UPDATE {} SET checksum = ? WHERE version = ?", kMigrationsTable));
      st.bind_blob(1, m.checksum.data(), m.checksum.size()).bind(2, m.version);
      st.exec();
    }
    log::info(kTarget, fmt::format("[FIX:db-migrations] fixed CRLF→LF checksum for migration {}", m.version),
              {{"version", m.version}});
    ++repaired;
  }
  if (repaired > 0) log::info(kTarget, fmt::format("[db.repair] repaired {} migration checksum(s)", repaired));
  return repaired;
}

std::shared_ptr<Pool> init_database(const std::string& path) {
  log::info(kTarget, fmt::format("Initializing database at {}", path));
  if (path.find('\0') != std::string::npos) throw AppError::internal("Invalid DB path: path contains a NUL byte");
  std::shared_ptr<Pool> pool;
  try {
    PoolOptions options;
    options.connection_setup = "PRAGMA synchronous = FULL";
    // A sale's commit never waits for the log to be copied back into the file.
    options.checkpoint_in_background = true;
    pool = Pool::open(path, options);
    use_write_ahead_log(*pool);
  } catch (const DbError& e) {
    if (pool) pool->close();
    log::error(kTarget, fmt::format("Failed to connect to database: {}", e.what()));
    throw from_db_error(e);
  }
  try {
    repair_migration_checksums(*pool);
  } catch (const DbError& e) {
    log::error(kTarget, fmt::format("Checksum repair failed: {}", e.what()));
    pool->close();
    throw from_db_error(e);
  }
  log::info(kTarget, "Running migrations...");
  try {
    run_migrations(*pool, migrations());
  } catch (const MigrateError& e) {
    log::error(kTarget, fmt::format("Migration failed: {}", e.what()));
    pool->close();
    throw AppError::internal(fmt::format("Migration error: {}", e.what()));
  }
  try {
    create_read_indexes(*pool);
  } catch (const DbError& e) {
    log::error(kTarget, fmt::format("Index creation failed: {}", e.what()));
    pool->close();
    throw from_db_error(e);
  }
  log::info(kTarget, "Database initialized successfully");
  return pool;
}

std::shared_ptr<Pool> open_database_file(const std::string& path) {
  PoolOptions opts;
  opts.create_if_missing = false;
  return Pool::open(path, opts);
}

}  // namespace varno::db
