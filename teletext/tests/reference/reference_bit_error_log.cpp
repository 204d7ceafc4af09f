// The reference model tells each kind of bit error once per reception, as the production code
// does, with a record of what it told of its own: the production source in the model's
// namespace (see reference_enhancement.cpp for how).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "teletext/tests/reference/reference_model.h"

namespace reference_model {
#include "teletext/bit_error_log.cpp"
}  // namespace reference_model
