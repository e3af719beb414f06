// Migration list and procedure.
#include "db/migrations.h"

#include <chrono>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace varno::db {

// Builds the migration list once from the embedded scripts, each with its SHA-384 checksum, and
// brings a database up to that list over one pooled connection. A row marked as failed or an
// unknown version stops the run before any script executes; a changed checksum stops it when the
// loop reaches that version. Each script the database lacks commits together with its bookkeeping
// row, so after a failure the next run continues from the first one not recorded.
std::vector<unsigned char> sha384(std::string_view bytes) {
  std::vector<unsigned char> out(48);
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha384(), nullptr);
  out.resize(len);
  return out;
}

// Each sql is a view into the embedded script, while the checksum covers its exact bytes, so even
// a changed line end gives a different one.
const std::vector<Migration>& migrations() {
  static const std::vector<Migration> list = [] {
    std::vector<Migration> v;
    for (const auto& s : embedded_scripts()) v.push_back({s.version, s.description, s.sql, sha384(s.sql)});
    return v;
  }();
  return list;
}

void run_migrations(Pool& pool, const std::vector<Migration>& list) {
  auto conn = pool.acquire();
  try {
    conn->exec_script(
        fmt::format("CREATE TABLE IF NOT EXISTS {} (\n"
                    "    version BIGINT PRIMARY KEY,\n"
                    "    description TEXT NOT NULL,\n"
                    "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
                    "    success BOOLEAN NOT NULL,\n"
                    "    checksum BLOB NOT NULL,\n"
                    "    execution_time BIGINT NOT NULL\n"
                    ");",
                    kMigrationsTable));
    {
      auto st = conn->prepare(
          fmt::format("SELECT version FROM {} WHERE success = false ORDER BY version LIMIT 1", kMigrationsTable));
      if (st.step())
        throw MigrateError(fmt::format("migration {} is partially applied; fix and remove row from `{}` table",
                                       st.int64(0), kMigrationsTable));
    }
    struct Applied {
      std::int64_t version;
      std::vector<unsigned char> checksum;
    };
    std::vector<Applied> applied;
    {
      auto st = conn->prepare(fmt::format("SELECT version, checksum FROM {} ORDER BY version", kMigrationsTable));
      while (st.step()) applied.push_back({st.int64(0), st.blob(1)});
    }
    auto find = [&](std::int64_t v) -> const Applied* {
      for (const auto& a : applied)
        if (a.version == v) return &a;
      return nullptr;
    };
    // Refuses a database that has versions this list lacks, before anything is changed in its
    // schema.
    for (const auto& a : applied) {
      bool known = false;
      for (const auto& m : list) known = known || m.version == a.version;
      if (!known)
        throw MigrateError(
            fmt::format("migration {} was previously applied but is missing in the resolved migrations", a.version));
    }
    // Looks at each version by itself, not at the highest one applied: with 1 and 3 recorded and
    // 1, 2, 3 listed, only 2 is run.
    for (const auto& m : list) {
      if (const Applied* a = find(m.version)) {
        if (a->checksum != m.checksum)
          throw MigrateError(fmt::format("migration {} was previously applied but has been modified", m.version));
        continue;
      }
      auto started = std::chrono::steady_clock::now();
      {
        // Script and row share this transaction: a throw from either rolls both back, so no schema
        // change stays without its record.
        Transaction tx(conn);
        try {
          conn->exec_script(m.sql);
        } catch (const DbError& e) {
          throw MigrateError(fmt::format("while executing migration {}: {}", m.version, e.what()));
        }
        auto st = conn->prepare(fmt::format(
            "INSERT INTO {} (version, description, success, checksum, execution_time) VALUES (?, ?, TRUE, ?, -1)",
            kMigrationsTable));
        st.bind(1, m.version).bind(2, m.description).bind_blob(3, m.checksum.data(), m.checksum.size());
        st.exec();
        tx.commit();
      }
      auto elapsed =
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
      // Runs after the commit, whose time is thus included; if it fails, the migration stays
      // applied with -1 as its time.
      conn->execute(fmt::format("UPDATE {} SET execution_time = ? WHERE version = ?", kMigrationsTable),
                    static_cast<std::int64_t>(elapsed), m.version);
    }
  } catch (const DbError& e) {
    throw MigrateError(fmt::format("while executing migrations: {}", e.what()));
  }
}

}  // namespace varno::db
