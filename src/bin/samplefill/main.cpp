// samplefill: the console program that fills a database with seeded synthetic data; all of it is in run.cpp.
#include "run.h"

int main(int argc, char** argv) { return varno::samplefill::samplefill_main(argc, argv); }
