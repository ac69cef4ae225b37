#pragma once

namespace shell {

// The process entry: start-up, the message loop and shut-down.
int runApplication(int argc, char** argv);

} // namespace shell
