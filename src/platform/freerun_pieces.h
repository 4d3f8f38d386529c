// The pieces that other subsystems put into the free-running thread.
#pragma once
#include "can/can.h"
#include "can/can_network_blocks.h"
#include "canopen/ignition_freerun_standin.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/xcp.h"
#include "remote_io/node_frame.h"
