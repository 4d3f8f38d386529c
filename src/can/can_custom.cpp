// The custom CAN network: its set-up in the CAN start-up and the CUSTOM_NTW
// block.
#include "can/can.h"
#include "can/can_members.h"
#include "can/can_network_blocks.h"
#include "core/coder.h"
#include "core/files.h"

namespace {


// Gives a member the network's port index and chassis before its generator runs.
void take_port(ust_block* member, ust_block* network) {
  member->can_port_index() = network->can_port_index();
  member->chassis_number() = network->chassis_number();
}

}  // namespace

// The emitted start-up code searches CUSTOMImagesApp for the entry whose ControllerId is this port
// and falls back to entry 0 if none matches. Customisused is still indexed by port_index, not by
// that entry.
void setup_custom_network(ust_block* network, int port_index, int) {
  const char l = can_port_letter(port_index);
  f_init.print("if(%s == TRUE)\n", fv(network, "CAN_NTW_EN"));
  f_init.print("      {\n");
  f_init.print("      %s = TRUE;\n", fv(network, "ACTIVE"));
  f_init.print("      for(ti2=0;ti2<CUSTOM_PORTS;ti2++){\n");
  f_init.print("         if(CUSTOMImagesApp[ti2].ControllerId == CANPORT_%c){\n", l);
  f_init.print("            break;\n");
  f_init.print("            }\n");
  f_init.print("         }\n");
  f_init.print("      if (ti2 == CUSTOM_PORTS)\n");
  f_init.print("         ti2 = 0;  //some protection if this fails\n");
  f_init.print("      Customisused[%d] = TRUE;\n", port_index);
  f_init.print("      CUSTOMImagesApp[ti2].IdType = %s; // ID_SIZE 0=11 bit, 1=29 bit\n", fv(network, "ID_SIZE"));
  f_init.print("      CUSTOMImagesApp[ti2].AppAltHandlerRx = &CallbackAltHandlerRx%c;\n", l);
  int tx = 0, rx = 0, position = 0;
  // position counts every entry from 1 and is handed to the generator. net_table_index gets the
  // 0-based transmit row.
  for (ust_block* m : can_group_blocks(network, "RPTtx", "Tx_")) {
    ++position;
    if (m->type() != "CAN_WRITE") can_refuse("ERROR:  %s: undefined channel type.\n", m->type().c_str());
    take_port(m, network);
    m->net_table_index() = tx++;
    setup_can_write(m, position, 2, 1);
  }
  // Receive entries number their positions from 1 again, and their rows come from their own rx
  // counter.
  position = 0;
  for (ust_block* m : can_group_blocks(network, "RPTrcv", "Rcv_")) {
    ++position;
    if (m->type() != "CAN_READ") can_refuse("ERROR:  %s: undefined channel type.\n", m->type().c_str());
    take_port(m, network);
    m->net_table_index() = rx++;
    setup_can_read(m, position, 2, 0);
  }
  for (ust_block* m : can_group_blocks(network, "RPTmsg", "MSG_")) {
    if (m->type() != "CAN_MSG") can_refuse("ERROR:  %s: undefined channel type.\n", m->type().c_str());
    take_port(m, network);
    setup_can_msg(m, 0, 0);
  }
  // This closes the block opened by the CAN_NTW_EN test.
  f_init.print("      }\n");
}
