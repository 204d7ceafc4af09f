// The reference model's enhancement packets: they are not what the model checks, so it
// compiles the production source itself against the model's store. Every header that source
// includes comes first, so that inside the namespace only its definitions remain; its calls
// of DecodePageFormat, defined last, reach the production function (see reference_model.h),
// and the damage that reports is told by the model's own record of bit errors.
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "teletext/acquisition.h"
#include "teletext/decode.h"
#include "teletext/enhancement.h"
#include "teletext/tests/reference/reference_model.h"

namespace reference_model {
#include "teletext/enhancement.cpp"
}  // namespace reference_model
