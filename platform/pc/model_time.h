// Model time: the clock of the model of the PC, in nanoseconds since the machine started. The
// beam, the input queues and the calendar all run on it; how it relates to the wall clock is
// the host's business (host.h).
#pragma once

#include <cstdint>

namespace pc {

using Nanos = int64_t;

constexpr Nanos NANOS_PER_SECOND = 1'000'000'000;

}  // namespace pc
