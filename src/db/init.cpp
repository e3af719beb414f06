// Database initialisation and the CRLF checksum repair.
#include "db/init.h"

#include <chrono>

#include <fmt/format.h>

#include "core/log.h"
#include "db/migrations.h"

namespace varno::db {

namespace {
constexpr const char* kTarget = "varno_lib::db";

// Outside the migrations' bookkeeping: every column the reports read of a sale, in time order, so that a
// period's sales are one stretch of the index read in order (the table holds them in the order they were
// written, which a restored or generated file need not share with their times) and the sales history walks
// it from its newest end, by time then id, and stops at its cap.
constexpr const char* kReportIndex = "idx_sales_created_report";
constexpr const char* kReportIndexSql =
    "CREATE INDEX IF NOT EXISTS idx_sales_created_report ON sales (created_at, id, status, shift_id, total)";

void create_report_index(Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
  st.bind(1, kReportIndex);
  st.step();
  bool exists = st.int64(0) != 0;
  if (exists) return;
  auto started = std::chrono::steady_clock::now();
  conn->exec_script(kReportIndexSql);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  log::info(kTarget, fmt::format("Created index {}", kReportIndex), {{"elapsed_ms", ms.count()}});
}
}  // namespace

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
    pool = Pool::open(path);
  } catch (const DbError& e) {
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
    create_report_index(*pool);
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
