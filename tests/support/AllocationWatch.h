// Every allocation of a program that links umbra_allocation_watch goes
// through its own operator new, so that a test can see the largest single
// request a module made. Link it only into programs that ask: the replacement
// holds for the whole program.
#pragma once

#include <cstddef>

namespace umbra::test {

// Larger requests are refused (operator new throws std::bad_alloc, the
// nothrow forms give null) rather than let the system promise gigabytes it
// may not have.
constexpr size_t kRefusedAllocation = size_t{1} << 30;

// The largest single request since the last reset.
size_t LargestAllocation();
void ResetLargestAllocation();

}  // namespace umbra::test
