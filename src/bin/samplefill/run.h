// The samplefill run from the argument list to the exit status: banner, database, pragmas, one
// transaction for every row, summary, and the one-line failure report. Streams are parameters so tests
// can read them.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "options.h"

namespace varno::samplefill {

// Where the run tag comes from: a new ULID by default; tests fix it to force collisions.
using TagSource = std::function<std::string()>;

// The summary block printed after the commit.
std::string summary_text(const RunSummary& s, const std::string& tag);

// One run on valid options. Answers 0 (summary printed) or 1 ("samplefill failed: …" on `err`).
int run_generator(const GeneratorOptions& o, std::ostream& out, std::ostream& err, const TagSource& make_tag = {});

// Parse, then run: 0 after help or a completed run, 2 after a usage error, 1 after a failed run.
int run_and_report(const std::vector<std::string>& args, std::string_view program, std::ostream& out, std::ostream& err,
                   const TagSource& make_tag = {});

// The process entry: no log output, the run on a task runtime of its own; 101 when that cannot be built.
int samplefill_main(int argc, char** argv);

}  // namespace varno::samplefill
