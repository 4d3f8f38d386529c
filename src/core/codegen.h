// The code-generation frame: task functions, task processes and gather
// functions of every timed rate group.
#pragma once
#include <string>

#include "core/model.h"
#include "core/outfile.h"

// The current group's gather function, written by the I/O generators.
extern out_file f_iogather;
// Blocks of the timed groups handed to the dispatchers.
extern int coded_block_count;
extern int init_split_count;

// Offers a block to the family dispatchers in their order; true when one claims it.
bool dispatch_block(ust_block* b, int ft);
// Ends the group's last task function with the unit-delay and step writers.
void end_of_group_pass(int group);
void gen_samp_itune_init(const std::string& type, ust_block* b, void* arg);
void gen_samp_tune_init(const std::string& type, ust_block* b, void* arg);
void gen_process_control_id(const std::string& type, ust_block* b, void* arg);
void reset_codegen();
