// For tests of what a lock does in the rollback journal: in write-ahead logging a reader never holds up a
// writer (nor an exclusive writer a reader), so a busy COMMIT or a blocked read cannot be made there.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "db/pool.h"

namespace varno::test {

// Returns the pool's file to the rollback journal; the pool's idle connections are closed first, since the
// switch needs the file to itself.
inline void use_rollback_journal(db::Pool& pool) {
  {
    std::vector<db::PooledConnection> idle;
    for (auto n = pool.idle_connections(); n > 0; --n) idle.push_back(pool.acquire());
    for (auto& c : idle) c.discard();
  }
  auto conn = pool.acquire();
  auto st = conn->prepare("PRAGMA journal_mode = DELETE");
  ASSERT_TRUE(st.step());
  ASSERT_EQ(st.text(0), "delete");
}

}  // namespace varno::test
