// varno: the desktop program's entry; everything happens in run().
#include "lib/run.h"

int main(int argc, char** argv) { return varno::run(argc, argv); }
