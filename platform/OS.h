// The kernel calls modules use: sleeping, idle time and the clock.
#pragma once

#include "SupportDefs.h"

status_t snooze(bigtime_t microseconds);
bigtime_t idle_time();
bigtime_t real_time_clock_usecs();
