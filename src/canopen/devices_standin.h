// Stand-in: the CANopen device set-ups the CANopen network set-up calls,
// until the CANopen device blocks are built.
#pragma once
#include "core/model.h"

// The identifier writers of a device's n-th receive or transmit PDO.
using id_writer = void (*)(ust_block* device, int n, int mode, int image, int row);
void gen_co_valve_ctrl_read_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_valve_ctrl_write_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_valve_positioner_read_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_valve_positioner_write_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_servo_ctrl_read_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_servo_ctrl_write_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_gas_valve_read_ids(ust_block* device, int n, int mode, int image, int row);
void gen_co_gas_valve_write_ids(ust_block* device, int n, int mode, int image, int row);
// The ignition controller's network set-up: advances the rows it takes.
void gen_co_ignition_net_setup(ust_block* fields, int sdo_channel, char port_letter, ust_block* device, int* rx_rows,
                               int* tx_rows, ust_block* network, int image, int port_index);
