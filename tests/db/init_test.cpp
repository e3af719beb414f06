// init_database on new, current, CRLF-checksummed, modified and future-versioned databases; the schema
// it leaves; the transaction guard and the pool's handling of connections left in a transaction.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "core/log.h"
#include "db/init.h"
#include "db/migrations.h"
#include "support/fixture.h"

namespace varno {
namespace {

using test::TempDir;

// Gives an empty string both for no row and for NULL, so a query whose answer may be either needs
// its own statement. The connection is back in the pool when this returns.
std::string scalar(db::Pool& pool, const std::string& q) {
  auto c = pool.acquire();
  auto st = c->prepare(q);
  return st.step() && !st.is_null(0) ? st.text(0) : "";
}

// The checksum a migration has when its text is stored with CRLF line ends: a CR goes before each
// LF. The text passed in must have plain LF, or its CRs would be doubled.
std::vector<unsigned char> crlf_checksum(std::string_view sql) {
  std::string s;
  for (char c : sql) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return db::sha384(s);
}

// Overwrites only the recorded checksum; the schema itself stays as the migration left it.
void set_checksum(db::Pool& pool, std::int64_t version, const std::vector<unsigned char>& sum) {
  auto c = pool.acquire();
  auto st = c->prepare("UPDATE schema_migrations SET checksum = ? WHERE version = ?");
  st.bind_blob(1, sum.data(), sum.size()).bind(2, version);
  st.exec();
}

TEST(InitDatabaseTest, NewFileGetsEveryMigrationAndTheSchema) {
  TempDir dir;
  auto path = (dir / "varno.db").string();
  // Set up before init_database, since the messages compared below are logged while it runs.
  log::Capture cap;
  auto pool = db::init_database(path);
  auto messages = cap.messages();
  // Two lines at the start, one for each read index and one at the end. Asserted, because the
  // lines below index into the list.
  ASSERT_EQ(messages.size(), 3 + db::read_indexes().size());
  EXPECT_EQ(messages[0], "Initializing database at " + path);
  EXPECT_EQ(messages[1], "Running migrations...");
  // Index i must be reported at place 2 + i, so the order of read_indexes() is also the order of
  // building. The time varies and is matched as digits only.
  for (std::size_t i = 0; i < db::read_indexes().size(); ++i)
    EXPECT_TRUE(std::regex_match(messages[2 + i],
                                 std::regex("Built index " + std::string(db::read_indexes()[i].name) + " in \\d+ ms")))
        << messages[2 + i];
  EXPECT_EQ(messages.back(), "Database initialized successfully");
  // A new migration changes this count, the two checks after it, the counts and version lists of
  // later tests, and the "unknown version" case, which uses 12 as the first version not known.
  EXPECT_EQ(db::migrations().size(), 11u);
  EXPECT_EQ(scalar(*pool, "SELECT COUNT(*) FROM schema_migrations WHERE success = 1 AND execution_time >= 0"), "11");
  // The inner query sorts by version before the descriptions are joined, so the text also fixes
  // which description belongs to which place.
  EXPECT_EQ(
      scalar(*pool,
             "SELECT group_concat(description, '|') FROM (SELECT description FROM schema_migrations ORDER BY version)"),
      "initial|add product price|add product min stock|add pin lockout|returns|parked sales|"
      "add product age restricted|store settings|add payment tendered|role permissions|sale cancellations");
  EXPECT_EQ(scalar(*pool,
                   "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                   "AND name <> 'schema_migrations'"),
            "23");
  // The migrations' 19 and the read indexes.
  EXPECT_EQ(scalar(*pool, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'"),
            std::to_string(19 + db::read_indexes().size()));
  EXPECT_EQ(scalar(*pool, "SELECT COUNT(*) FROM store_settings WHERE value = ''"), "4");
  EXPECT_EQ(scalar(*pool,
                   "SELECT group_concat(permission || '=' || enabled) FROM "
                   "(SELECT * FROM role_permissions ORDER BY permission)"),
            "screen.inventory=1,screen.reports=0");
  EXPECT_EQ(scalar(*pool, "PRAGMA journal_mode"), "wal");
  {
    // Every connection of the pool, not only the first, syncs at each commit and enforces foreign keys.
    auto first = pool->acquire();
    // Taken while the first is still on loan; otherwise the pool could hand out the same
    // connection twice and the check would see only one.
    auto second = pool->acquire();
    for (auto* c : {&first, &second}) {
      auto st = (*c)->prepare(
          "SELECT (SELECT synchronous FROM pragma_synchronous), "
          "(SELECT foreign_keys FROM pragma_foreign_keys)");
      ASSERT_TRUE(st.step());
      EXPECT_EQ(st.int64(0), 2) << "synchronous FULL";
      EXPECT_EQ(st.int64(1), 1);
    }
  }
  pool->close();
}

TEST(InitDatabaseTest, ReopeningACurrentDatabaseChangesNothing) {
  TempDir dir;
  auto path = (dir / "varno.db").string();
  db::init_database(path)->close();
  // Starts after the first opening has ended, so that its "Built index" lines are not counted
  // against the second.
  log::Capture cap;
  auto pool = db::init_database(path);
  // With true, a part of the message is enough to match, so no wording of a repair line slips
  // through.
  EXPECT_FALSE(cap.has("[db.repair]", true));
  EXPECT_FALSE(cap.has("Built index", true));
  EXPECT_EQ(scalar(*pool, "SELECT COUNT(*) FROM schema_migrations"), "11");
  pool->close();
}

// The read indexes are no migration: a file without one (an older program's, or a restored backup) gets it
// at its next opening, and the bookkeeping is not touched.
TEST(InitDatabaseTest, AMissingReadIndexIsBuiltAgainOutsideTheMigrations) {
  TempDir dir;
  auto path = (dir / "varno.db").string();
  std::string bookkeeping;
  {
    auto pool = db::init_database(path);
    // Versions and checksums as one text, taken before the indexes go, to be compared after the
    // reopening.
    bookkeeping = scalar(*pool, "SELECT group_concat(version || ':' || hex(checksum)) FROM schema_migrations");
    for (const auto& index : db::read_indexes()) pool->acquire()->exec_script("DROP INDEX " + std::string(index.name));
    pool->close();
  }
  log::Capture cap;
  auto pool = db::init_database(path);
  for (const auto& index : db::read_indexes()) {
    SCOPED_TRACE(index.name);
    // Exactly one line for each dropped index: it is built, and built once.
    EXPECT_EQ(cap.find("Built index " + std::string(index.name), true).size(), 1u);
    auto c = pool->acquire();
    auto st = c->prepare("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?");
    st.bind(1, index.name);
    ASSERT_TRUE(st.step());
    // SQLite keeps the statement in sqlite_master without IF NOT EXISTS, so the words are put back
    // before the comparison. The rest must match create_sql character for character, so an index
    // of the same name on other columns fails.
    EXPECT_EQ("CREATE INDEX IF NOT EXISTS " + st.text(0).substr(std::string("CREATE INDEX ").size()),
              std::string(index.create_sql));
  }
  EXPECT_EQ(scalar(*pool, "SELECT group_concat(version || ':' || hex(checksum)) FROM schema_migrations"), bookkeeping);
  pool->close();
}

TEST(InitDatabaseTest, CrlfChecksumsOfTheFirstFourAreRepaired) {
  TempDir dir;
  auto path = (dir / "varno.db").string();
  {
    auto pool = db::init_database(path);
    // Versions count from 1 and the vector from 0, so version v is at v - 1.
    for (int v = 1; v <= 4; ++v) set_checksum(*pool, v, crlf_checksum(db::migrations()[v - 1].sql));
    pool->close();
  }
  log::Capture cap;
  auto pool = db::init_database(path);
  std::vector<std::string> fixes;
  // One line for each repaired migration, compared below in the order logged, from 1 to 4.
  for (const auto& e : cap.find("[FIX:db-migrations]", true)) {
    fixes.push_back(e.message);
    EXPECT_EQ(e.target, "varno_lib::db");
  }
  EXPECT_EQ(fixes, (std::vector<std::string>{"[FIX:db-migrations] fixed CRLF→LF checksum for migration 1",
                                             "[FIX:db-migrations] fixed CRLF→LF checksum for migration 2",
                                             "[FIX:db-migrations] fixed CRLF→LF checksum for migration 3",
                                             "[FIX:db-migrations] fixed CRLF→LF checksum for migration 4"}));
  // The sum is logged once, apart from the lines of the single migrations.
  EXPECT_TRUE(cap.has("[db.repair] repaired 4 migration checksum(s)"));
  EXPECT_TRUE(cap.has("Database initialized successfully"));
  pool->close();
}

TEST(InitDatabaseTest, RefusalsOfTheMigrationProcedure) {
  struct Case {
    // Each tamper statement alters or adds a single row of the bookkeeping in an otherwise good
    // database, so the refusal can have only that cause. Version 3 is among those whose CRLF
    // checksum is repaired; its zero checksum is not that one, so it must be refused.
    const char* name;
    const char* tamper;
    const char* message;
  } cases[] = {
      {"modified", "UPDATE schema_migrations SET checksum = zeroblob(48) WHERE version = 3",
       "Migration error: migration 3 was previously applied but has been modified"},
      {"unknown version",
       "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
       "VALUES (12, 'future', 1, zeroblob(48), 0)",
       "Migration error: migration 12 was previously applied but is missing in the resolved migrations"},
      {"partly applied", "UPDATE schema_migrations SET success = 0 WHERE version = 7",
       "Migration error: migration 7 is partially applied; fix and remove row from `schema_migrations` table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto path = (dir / "varno.db").string();
    {
      auto pool = db::init_database(path);
      pool->acquire()->exec_script(c.tamper);
      // Closed before the second opening, which must find the change in the file.
      pool->close();
    }
    log::Capture cap;
    try {
      db::init_database(path);
      FAIL() << "init_database accepted a tampered database";
    } catch (const AppError& e) {
      // A refused migration is Internal, while a file that cannot be opened is Database (see
      // MissingFolderFailsToConnect).
      EXPECT_EQ(e.kind(), AppError::Kind::Internal);
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_FALSE(cap.has("[db.repair]", true));
    // The log has the same text behind another prefix. message is a char pointer, so adding the
    // length of "Migration error: " steps over it; every message in the table must begin with
    // those words.
    EXPECT_TRUE(cap.has(std::string("Migration failed: ") + (c.message + std::strlen("Migration error: "))));
  }
}

TEST(InitDatabaseTest, OlderDatabaseGetsTheMissingVersions) {
  TempDir dir;
  auto path = (dir / "varno.db").string();
  {
    // The pool is opened directly, because init_database would apply all the migrations at once.
    auto pool = db::Pool::open(path);
    // The first eight versions stand for an older program's file; the opening below has to add 9,
    // 10 and 11.
    std::vector<db::Migration> first8(db::migrations().begin(), db::migrations().begin() + 8);
    db::run_migrations(*pool, first8);
    pool->close();
  }
  auto pool = db::init_database(path);
  // A version whose execution time was left negative would be missing from the list, so this also
  // checks that each one was finished.
  EXPECT_EQ(scalar(*pool, "SELECT group_concat(version) FROM schema_migrations WHERE execution_time >= 0"),
            "1,2,3,4,5,6,7,8,9,10,11");
  pool->close();
}

TEST(InitDatabaseTest, MissingFolderFailsToConnect) {
  TempDir dir;
  // SQLite creates a missing file but not a missing folder, so opening fails with its code 14.
  auto path = (dir / "nope" / "varno.db").string();
  log::Capture cap;
  try {
    db::init_database(path);
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), AppError::Kind::Database);
    EXPECT_EQ(e.message(), "error returned from database: (code: 14) unable to open database file");
  }
  // The log carries the same text as the error, behind a prefix of its own.
  EXPECT_TRUE(
      cap.has("Failed to connect to database: error returned from database: (code: 14) unable to open database file"));
}

TEST(InitDatabaseTest, PathWithQuestionMarkAndPercentIsThatFile) {
  TempDir dir;
  // Read as a URI, this would be a file "a" with a query behind it, and %20 would become a blank.
  auto path = (dir / "a?mode=ro%20b.db").string();
  db::init_database(path)->close();
  EXPECT_TRUE(std::filesystem::exists(path));
  // A relative name that SQLite would read as a URI is kept a plain file name.
  EXPECT_EQ(db::literal_path("file:a.db?mode=ro"), "./file:a.db?mode=ro");
  // Only a name that begins with "file:" can be taken for a URI, so an absolute path stays as it
  // is.
  EXPECT_EQ(db::literal_path("/data/file:a.db"), "/data/file:a.db");
}

TEST(SqlErrorTest, ConstraintTextsCarryTheExtendedCode) {
  TempDir dir;
  auto pool = db::init_database((dir / "varno.db").string());
  auto conn = pool->acquire();
  conn->execute("INSERT INTO units (id, name) VALUES ('u1', 'шт')");
  try {
    conn->execute("INSERT INTO units (id, name) VALUES ('u2', 'шт')");
    FAIL();
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.is_unique_violation());
    // The extended code holds the basic one in its low byte: 2067 is 8 * 256 + 19, where 19 is
    // SQLite's constraint error and 8 its unique kind. The foreign key error below is 3 * 256 + 19
    // = 787.
    EXPECT_EQ(db::from_db_error(e).message(),
              "error returned from database: (code: 2067) UNIQUE constraint failed: units.name");
  }
  try {
    conn->execute("INSERT INTO products (id, name, unit_id) VALUES ('p1', 'x', 'missing')");
    FAIL();
  } catch (const db::DbError& e) {
    EXPECT_TRUE(e.is_foreign_key_violation());
    EXPECT_EQ(std::string(e.what()), "error returned from database: (code: 787) FOREIGN KEY constraint failed");
  }
  // A missing row is no database failure to the caller: it becomes not_found with a text of its
  // own.
  EXPECT_EQ(db::from_db_error(db::DbError::no_row()), AppError::not_found("Record not found"));
}

TEST(TransactionTest, RollsBackUnlessCommitted) {
  TempDir dir;
  auto pool = db::init_database((dir / "varno.db").string());
  {
    auto conn = pool->acquire();
    // Declared after the connection and so destroyed before it: the rollback runs while the
    // connection is still on loan.
    db::Transaction tx(conn, db::Transaction::Mode::Immediate);
    conn->execute("INSERT INTO units (id, name) VALUES ('u1', 'a')");
  }
  // Read after the block has ended, since the rollback happens only when the guard goes.
  EXPECT_EQ(scalar(*pool, "SELECT COUNT(*) FROM units"), "0");
  {
    auto conn = pool->acquire();
    db::Transaction tx(conn, db::Transaction::Mode::Immediate);
    conn->execute("INSERT INTO units (id, name) VALUES ('u1', 'a')");
    tx.commit();
  }
  EXPECT_EQ(scalar(*pool, "SELECT COUNT(*) FROM units"), "1");
}

TEST(TransactionTest, BusyCommitIsRolledBackBeforeTheConnectionIsReused) {
  TempDir dir;
  auto path = (dir / "varno.db").string();
  auto pool = db::init_database(path);
  // In the rollback journal (write-ahead logging never refuses a commit for a reader), a reader that holds a
  // SHARED lock makes COMMIT of a writer fail with BUSY once the busy time-out ends.
  pool->acquire()->exec_script("PRAGMA journal_mode = DELETE");
  // Opened outside the pool, so that its lock is another connection's and the pool cannot hand it
  // out to the writer.
  auto reader = db::Connection::open(path, false);
  // BEGIN alone takes no lock; the SELECT does, and the transaction holds it until the COMMIT
  // below.
  reader->exec_script("BEGIN; SELECT COUNT(*) FROM units;");
  auto st = reader->prepare("SELECT id FROM units");
  {
    auto conn = pool->acquire();
    // The commit is meant to run into this time-out; a short one keeps the test from waiting the
    // 5000 ms set again afterwards.
    conn->exec_script("PRAGMA busy_timeout = 50");
    {
      db::Transaction tx(conn, db::Transaction::Mode::Immediate);
      conn->execute("INSERT INTO units (id, name) VALUES ('u1', 'a')");
      // Keep the reader's shared lock alive across the commit.
      st.step();
      EXPECT_THROW(tx.commit(), db::DbError);
      // SQLite leaves the transaction open when COMMIT fails with BUSY. The guard is still alive
      // here, so commit() itself must have rolled back before it threw.
      EXPECT_FALSE(conn->in_transaction());
    }
    // The connection goes back to the pool and is used again, so it must not keep the short
    // time-out.
    conn->exec_script("PRAGMA busy_timeout = 5000");
  }
  reader->exec_script("COMMIT");
  EXPECT_EQ(scalar(*pool, "SELECT COUNT(*) FROM units"), "0");
  pool->close();
}

TEST(PoolTest, ConnectionLeftInATransactionIsCleanedOrDropped) {
  TempDir dir;
  auto pool = db::init_database((dir / "varno.db").string());
  {
    auto conn = pool->acquire();
    // A plain BEGIN with no Transaction guard, so nothing but the pool can end it when the
    // connection comes back.
    conn->exec_script("BEGIN; INSERT INTO units (id, name) VALUES ('u1', 'a');");
  }
  // The loaned connection went back with an open transaction: it was rolled back, not handed out dirty.
  {
    auto conn = pool->acquire();
    EXPECT_FALSE(conn->in_transaction());
  }
  // Shows that the row was rolled back; a commit on return would also have left the connection
  // outside a transaction.
  EXPECT_EQ(scalar(*pool, "SELECT COUNT(*) FROM units"), "0");
  {
    auto conn = pool->acquire();
    // Drops the connection instead of returning it.
    conn.discard();
  }
  // Zero holds because the loans above came one after another and shared a single connection; a
  // second one held at the same time would stay open and be counted.
  EXPECT_EQ(pool->open_connections(), 0u);
  pool->close();
  // A closed pool refuses at once and opens no new connection.
  EXPECT_THROW(pool->acquire(), db::DbError);
}

TEST(PoolTest, WaitersAreServedAndTimeOut) {
  TempDir dir;
  db::PoolOptions opts;
  // With one connection allowed, holding it makes every other acquire wait.
  opts.max_connections = 1;
  opts.acquire_timeout = std::chrono::milliseconds(100);
  auto pool = db::Pool::open((dir / "x.db").string(), opts);
  auto held = pool->acquire();
  try {
    // Nobody returns the connection meanwhile, so this waits the full 100 ms and then throws.
    pool->acquire();
    FAIL();
  } catch (const db::DbError& e) {
    EXPECT_EQ(std::string(e.what()), "pool timed out while waiting for an open connection");
  }
  std::thread t([&] {
    auto c = pool->acquire();
    c->exec_script("SELECT 1");
  });
  // Gives the thread time to begin waiting, well within its 100 ms limit. Should it start later,
  // it finds the connection free and the test still passes. The move after this returns the
  // connection at the end of its block.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  { auto drop = std::move(held); }
  // Joined before the pool is closed, since the thread uses the pool by reference and an acquire
  // from a closed one throws.
  t.join();
  pool->close();
}

}  // namespace
}  // namespace varno
