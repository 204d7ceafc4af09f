// Program paths for end-to-end tests, overridable from the environment.
#include "tests/support/programs.h"

#include <cstdlib>

namespace {

std::string FromEnvironment(const char* name, const std::string& fallback)
{
    const char* value = getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

std::string TezoProgram(const std::string& builtPath)
{
    return FromEnvironment("TEZO_WORKER_BINARY", builtPath);
}

std::string BoxProgram(const std::string& builtPath)
{
    return FromEnvironment("TEZO_BOX_BINARY", builtPath);
}
