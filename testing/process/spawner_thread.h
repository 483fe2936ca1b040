// One thread, alive as long as the test process, that starts every child of a test. A child's
// parent-death signal fires when the thread that forked it ends, not the process: started from
// a passing thread, a peer would be killed as soon as that thread is done.
#pragma once

#include <sys/types.h>

#include <functional>

namespace orvo::testing_support {

// Runs `start` on that thread and gives back what it returns or throws.
pid_t OnSpawnerThread(const std::function<pid_t()>& start);

}  // namespace orvo::testing_support
