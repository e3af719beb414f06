// The program entry's body: logging, states, dispatcher, window, event loop.
#pragma once

namespace varno {

int run(int argc, char** argv);

}  // namespace varno
