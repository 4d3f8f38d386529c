// The code-generation frame: task functions, task processes and gather
// functions of every timed rate group, each block handed to the families'
// dispatchers in execution order, then the untimed group and the service
// tables.
#pragma once
#include <string>

#include "core/model.h"

void block_codegen(int ft);
// Ends the group's last task function with the unit-delay and step writers.
void end_of_group_pass(int group);
void gen_samp_itune_init(const std::string& type, ust_block* b, void* arg);
void gen_samp_tune_init(const std::string& type, ust_block* b, void* arg);
void gen_process_control_id(const std::string& type, ust_block* b, void* arg);
void reset_codegen();
