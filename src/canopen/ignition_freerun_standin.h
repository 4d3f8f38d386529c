// Until the CANopen device blocks are built: the ignition controller's piece
// of the free-running thread. It writes nothing.
#pragma once
#include <string>

#include "core/model.h"

void gen_co_ignition_freerun(const std::string& type, ust_block* b, void* arg);
