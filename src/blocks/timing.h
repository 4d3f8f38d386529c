// Delays, one-shots, jump-and-rate limiters, latches, counters,
// sample-and-hold and the toggle flip-flop.
#pragma once

// Numbers the functions that a LATCH1 block of more than 1001 inputs splits
// off (LATCH1_TASK_0, LATCH1_TASK_1 ...); run-wide.
extern int latch1_task_count;

// Sets latch1_task_count to 0 (a fresh run).
void reset_latch1_task_count();
