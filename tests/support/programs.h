// Where end-to-end tests find the programs they start. A receiver build runs its tests under
// emulation: there TEZO_WORKER_BINARY names a wrapper that starts the PowerPC Tezo under qemu,
// and TEZO_BOX_BINARY the host's virtual receiver, which that build cannot make.
#pragma once
#include <string>

// TEZO_WORKER_BINARY when set, else the build's own Tezo (builtPath).
std::string TezoProgram(const std::string& builtPath);
// TEZO_BOX_BINARY when set, else the build's own virtual receiver (builtPath).
std::string BoxProgram(const std::string& builtPath);
