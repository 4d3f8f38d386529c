// Unit delays and sequential-function-chart steps. Each block is coded in
// two halves: the in-order half at its place in the group (through the
// function-block dispatcher) and the end half after the group's last block,
// inside the group's last task function.
#pragma once
#include "blocks/blocks.h"
#include "core/model.h"

// Restore counters of the end halves; they follow the save counters.
extern int zblock_restore_r, zblock_restore_b, zblock_restore_i;

// End halves, one per type, called in the group's block-list order.
void gen_zminus1_task_end(ust_block* b);
void gen_zminus1_b_task_end(ust_block* b);
void gen_zminus1_i_task_end(ust_block* b);
void gen_sfc_step_task_end(ust_block* b);

// Sets all six counters to 0 (a fresh run).
void reset_unit_delay_counters();
