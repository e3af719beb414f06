// samplefill: the console program that fills a database with seeded synthetic data; all of it is in run.cpp.
// A write past the file-size limit fails (and the run reports it) instead of killing the program.
#include "core/runtime.h"
#include "run.h"

int main(int argc, char** argv) {
  varno::ignore_file_size_signal();
  return varno::samplefill::samplefill_main(argc, argv);
}
