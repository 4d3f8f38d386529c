// The CANopen network set-up: the image initialisation, the body of the
// network's reset function with every member's rows and SDO channel, the
// COB-ID reference table, and the node-id registry.
#include <algorithm>
#include <cstring>

#include "can/can.h"
#include "can/can_members.h"
#include "canopen/canopen.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "remote_io/node_setups.h"

node_id_entry node_id_registry[max_node_ids];
int node_id_count = 0;

// Appends the entry first, with its name cut to 60 characters, and then scans only the entries
// before it. It returns 1 and sets earlier_name from the first earlier entry with the same node id
// and key, and 0 otherwise. When the registry is full it returns 0 and stores nothing.
int register_node_id(int node_id, int key, const std::string& block_name, std::string& earlier_name) {
  if (node_id_count >= max_node_ids) return 0;
  node_id_registry[node_id_count++] = {node_id, key, block_name.substr(0, 60)};
  // The bound node_id_count - 1 leaves out the entry just appended, so a node is never matched
  // against itself.
  for (int i = 0; i < node_id_count - 1; ++i) {
    if (node_id_registry[i].node_id == node_id && node_id_registry[i].key == key) {
      earlier_name = node_id_registry[i].name;
      return 1;
    }
  }
  return 0;
}

// Emits reset lines for channel cSdo<channel><l>. They keep bits 0x780 of the client and server
// COB-IDs and replace the low 7 bits with the node id expression. For example, a cCobId of 0x600
// with node 5 becomes 0x605. node_id is text spliced into the output as written.
void write_sdo_channel_cob_ids(out_file& f, int channel, char l, const std::string& node_id) {
  const char* n = node_id.c_str();
  f.print("      cSdo%d%c.cCobId = ((cSdo%d%c.cCobId & 0x780) | (%s & 0x7F));\n", channel, l, channel, l, n);
  f.print("      cSdo%d%c.sCobId = ((cSdo%d%c.sCobId & 0x780) | (%s & 0x7F));\n", channel, l, channel, l, n);
  f.print("      cSdo%d%c.NodeID = %s;\n", channel, l, n);
}

namespace {


// rx and tx count the receive and transmit PDO rows one device takes. read_ids and write_ids emit
// each row.
struct valve_device {
  const char* type;
  int rx, tx;
  id_writer read_ids, write_ids;
  std::vector<const char*> identity;  // outputs zeroed at reset
};

// A linear search of the fixed table. nullptr lets setup_copen_network fall through to its next
// branch.
const valve_device* valve_device_of(const std::string& type) {
  static const valve_device devices[] = {
      {"CO_KVQ", 6, 3, gen_co_valve_ctrl_read_ids, gen_co_valve_ctrl_write_ids,
       {"VENDOR_ID", "PRODUCT_ID", "REV_NUM", "SER_NUM"}},
      {"CO_ZMR", 8, 8, gen_co_valve_positioner_read_ids, gen_co_valve_positioner_write_ids,
       {"VENDOR_ID", "ZMR_PRODCD", "ZMR_REV", "ZMR_SER", "VLV_PRODCD", "VLV_REV", "VLV_SER"}},
      {"CO_WXJ", 8, 5, gen_co_servo_ctrl_read_ids, gen_co_servo_ctrl_write_ids,
       {"VENDOR_ID", "PRODUCT_ID", "REV_NUM", "SER_NUM"}},
      {"CO_MORVIX", 3, 1, gen_co_gas_valve_read_ids, gen_co_gas_valve_write_ids,
       {"VENDOR_ID", "PRODUCT_ID", "REV_NUM", "SER_NUM"}},
  };
  for (const valve_device& d : devices)
    if (type == d.type) return &d;
  return nullptr;
}

// The emitted lines copy whatever ti1 holds at that point in the generated reset code into the
// table row and into CanOpenChangeCobId. Callers pass the 0-based row suffix and the 1-based PDO
// number, e.g. row 0 with pdo 1.
void change_cob_id_lines(char l, const char* dir, int row, const char* net_node, int pdo, const char* flag) {
  out_file& f = copen_reset_piece;
  f.print("      %sPdoCommunicationTable%c%d.CobId = ti1;\n", dir, l, row);
  f.print("      %sPdoCommunicationTable%c%d.ChangeCobId = TRUE;\n", dir, l, row);
  f.print("      CanOpenChangeCobId(CANPORT_%c,(uint16)%s,(uint16)%d,%s,ti1);\n", l, net_node, pdo, flag);
}

}  // namespace

namespace {
struct node_setup {
  const char* type;
  node_net_setup setup;
};
// Returns the generator for a remote node type, or nullptr when the type is not listed.
node_net_setup node_setup_of(const std::string& type) {
  static const node_setup setups[] = {
      {"JV_RTD_8C", gen_remote_node_net_setup_rtd}, {"JV_BI_16C", gen_remote_node_net_setup_bi},
      {"JV_BO_16C", gen_remote_node_net_setup_bo},   {"JV_TC_8C", gen_remote_node_net_setup_tc},
      {"JV_AIO_10C", gen_remote_node_net_setup_aio},
  };
  for (const node_setup& n : setups)
    if (type == n.type) return n.setup;
  return nullptr;
}

}  // namespace

node_net_setup remote_node_net_setup(const std::string& type) { return node_setup_of(type); }

// Packs rx into bits 0-11, tx into bits 12-23 and sdo into bits 24-30, cutting off any excess.
// Example: rx 3, tx 2, sdo 1 gives 0x01002003.
int pack_member_rows(int rx, int tx, int sdo) { return (rx & 0xFFF) | ((tx & 0xFFF) << 12) | ((sdo & 0x7F) << 24); }

// Writes the image's start-up fields to f_init and its per-reset fields to the reset piece. When
// real_time is false it opens an `if(CAN_NTW_EN == TRUE) {` block that it leaves open. The caller
// must print the closing brace, as setup_copen_network does at its end.
void copen_image_setup(ust_block* network, int port_index, int image, int period, bool real_time) {
  out_file& r = copen_reset_piece;
  const char l = can_port_letter(port_index);
  const int k = port_index;
  const char* net_node = fv(network, "NODE_ID");
  // ControllerId and NodeId are set to 255 before the enable test, so they hold that value even
  // when the network is disabled.
  f_init.print("COImagesApp[%d].ControllerId            = 255;\n", image);
  f_init.print("COImagesApp[%d].NodeId                  = 255;\n", image);
  if (!real_time) {
    f_init.print("if(%s == TRUE)\n", fv(network, "CAN_NTW_EN"));
    f_init.print("      {\n");
  }
  f_init.print("      COisused[%d] = TRUE;\n", k);
  f_init.print("      %s = TRUE;\n", fv(network, "ACTIVE"));
  f_init.print("      CANControllerMemory[%d].ControllerId    = CANPORT_%c;\n", k, l);
  if (real_time) f_hdr.print("extern MSCANControllerSt CANControllerMemory[];\n");
  f_init.print("      COImagesApp[%d].CANController           = &CANControllerMemory[%d];\n", image, k);
  f_init.print("      COImagesApp[%d].Timers                  = &TimersStruct%c;\n", image, l);
  f_init.print("      COImagesApp[%d].RxPdoBufferArray        = &RxPdoBufferArray%c;\n", image, l);
  f_init.print("      COImagesApp[%d].ObjectDictionary        = CANOpen%cCommProfileArea;\n", image, l);
  f_init.print("      COImagesApp[%d].NumElementsInOd         = (sizeof(CANOpen%cCommProfileArea)/sizeof(CANOpen%cCommProfileArea[0]));\n",
               image, l, l);
  f_init.print("      COImagesApp[%d].NmtErrorDictionary      = CANOpen%cNmtErrProfileArea;\n", image, l);
  f_init.print("      COImagesApp[%d].NumElementsInNmtErrOd   = (sizeof(CANOpen%cNmtErrProfileArea)/sizeof(CANOpen%cNmtErrProfileArea[0]));\n",
               image, l, l);
  f_init.print("      COImagesApp[%d].PdoCobIdRefTable        = IdTable%c;\n", image, l);
  f_init.print("      COImagesApp[%d].CallBackFunction        = &CallBack%cHandler;\n", image, l);
  f_init.print("      COImagesApp[%d].RemotePort              = 0;\n", image);
  const int port_type = network->port_type();
  // Only port types 0 to 3 set PortType. Only type 3 also sets the local port number.
  if (port_type >= 0 && port_type <= 3) f_init.print("      COImagesApp[%d].PortType = %i;\n", image, port_type);
  if (port_type == 3) f_init.print("      COImagesApp[%d].LocalPc104PortNum = %i;\n", image, network->channel_number());
  // One pass for each direction: in selects the Rx or Tx FIFO names and sizes. Each FIFO starts
  // empty and closed.
  for (const char* d : {"Rx", "Tx"}) {
    const bool in = d[0] == 'R';
    f_init.print("      COImagesApp[%d].FifoParams%s.pFifo      = &%c%s[0][0];\n", image, d, l, in ? "FifoRx" : "FifoTx");
    f_init.print("      COImagesApp[%d].FifoParams%s.ppFifo     = &p%c%s[0];\n", image, d, l, in ? "FifoRx" : "FifoTx");
    f_init.print("      COImagesApp[%d].FifoParams%s.FifoSize   = CAN%c_MAX_%s;\n", image, d, l, in ? "IN" : "TX");
    f_init.print("      COImagesApp[%d].FifoParams%s.ElementSize= %s;\n", image, d,
                 in ? "MAX_RX_FIFO_BYTES" : "MAX_TX_FIFO_BYTES");
    f_init.print("      COImagesApp[%d].FifoParams%s.Head       = 0;\n", image, d);
    f_init.print("      COImagesApp[%d].FifoParams%s.Tail       = 0;\n", image, d);
    f_init.print("      COImagesApp[%d].FifoParams%s.Open       = FALSE;\n", image, d);
  }
  // Only the non-real-time image gets the alternate receive handler. Its baud rate is forced to
  // 1000 only in simulate mode.
  if (!real_time) {
    f_init.print("      COImagesApp[%d].AppAltHandlerRx = &CallbackAltHandlerRx%c;\n", image, l);
    if (simulate_mode) f_init.print("      COImagesApp[%d].BaudRate       = 1000;\n", image);
  }

  // The network's own Sdo1 channel takes the network's NODE_ID in the low 7 bits of both COB-IDs.
  r.print("      Sdo1%c.cCobId = ((Sdo1%c.cCobId & 0x780) | (%s & 0x7F));\n", l, l, net_node);
  r.print("      Sdo1%c.sCobId = ((Sdo1%c.sCobId & 0x780) | (%s & 0x7F));\n", l, l, net_node);
  // RCV_MASK is 0 while the reset body runs. setup_copen_network sets it to -1 after the ID table.
  r.print("      %s = 0;\n", fv(network, "RCV_MASK"));
  r.print("      COImagesApp[%d].ControllerId            = CANPORT_%c;\n", image, l);
  // Example: period 20 gives Resolution 20000.
  r.print("      COImagesApp[%d].Resolution              = (%d * 1000); // SYNC_RATE is in Millsec\n", image, period);
  write_baud_lines(r, find_block_field(network, "CAN_BAUD"), "COImagesApp[" + std::to_string(image) + "]");
  r.print("      COImagesApp[%d].NmtState                = INITIALIZING;\n", image);
  r.print("      COImagesApp[%d].NodeId                  = %s;\n", image, net_node);
  r.print("      COImagesApp[%d].Errors                  = 0; // Errors\n", image);
  r.print("      COImagesApp[%d].BusOff                  = FALSE;\n", image);
}

// Walks the PDO group and then the NMT group, giving each member consecutive rows from the shared
// rx, tx and sdo counters. The ID table is written last, from the final counts.
void setup_copen_network(ust_block* network, int port_index, int image) {
  out_file& r = copen_reset_piece;
  const char l = can_port_letter(port_index);
  const int k = port_index;
  // Example: a base_tick of 5 and a rate-group period of 4 give 20, which the check after the PDO
  // group accepts.
  const int period = static_cast<int>(base_tick) * rate_group_table[rate_group_index(fv(network, "RATEGRP"))].period;
  // Node ids are masked into the SDO identifiers.
  require_integer_constant(network, "NODE_ID");
  const char* net_node = fv(network, "NODE_ID");
  int rx = 0, tx = 0, sdo = 0;
  bool nodes = false;
  copen_image_setup(network, port_index, image, period, false);

  // Each entry takes the network's port and chassis before its generator runs, so that generator
  // sees the network's port.
  for (ust_block* m : can_group_blocks(network, "RPTpdo", "PDO_")) {
    const std::string& t = m->type();
    m->can_port_index() = network->can_port_index();
    m->chassis_number() = network->chassis_number();
    if (t == "CAN_READ" || t == "CAN_WRITE") {
      const bool read = t == "CAN_READ";
      int& row = read ? rx : tx;
      // The row is recorded 0-based and then advanced, so setup_can_read/setup_can_write receive
      // it 1-based. For the first read this means net_table_index 0, setup row 1, and change lines
      // for row 0 with PDO 1.
      m->net_table_index() = row++;
      if (read)
        setup_can_read(m, row, 1, image);
      else
        setup_can_write(m, row, 1, image);
      change_cob_id_lines(l, read ? "Rx" : "Tx", row - 1, net_node, row, read ? "CAN_MSG_FLAG_RX" : "CAN_MSG_FLAG_TX");
    } else if (const valve_device* d = valve_device_of(t)) {
      // Packed before any counter moves, so the member records its first receive row, transmit row
      // and SDO channel, all 0-based.
      m->net_table_index() = pack_member_rows(rx, tx, sdo);
      // SDO channels are numbered from 1, so the first valve gets cSdo1.
      const int s = ++sdo;
      require_integer_constant(m, "NODE_ID");
      const std::string node = fv(m, "NODE_ID");
      write_sdo_channel_cob_ids(r, s, l, node);
      r.print("      %s = TRUE;  // SDO_RD_T Generate SDO read of valve's Identity object\n", fv(m, "SDO_RD_T"));
      // The same request code is placed in all four 4-bit fields of RD_ID_STAT.
      r.print("      %s  = (IDREQSDOINITIAL << 12)|(IDREQSDOINITIAL << 8)|(IDREQSDOINITIAL << 4)|(IDREQSDOINITIAL); // RD_ID_STAT\n",
              fv(m, "RD_ID_STAT"));
      for (const char* out : d->identity) r.print("      %s  = 0;    // %s\n", fv(m, out), out);
      check_can_node_id(m, 31);
      // Each device row advances the counter first and then uses rx - 1 as its row and rx as its
      // PDO number. Example: CO_KVQ with rx at 2 takes rows 2 to 7 as PDOs 3 to 8.
      for (int n = 1; n <= d->rx; ++n) {
        ++rx;
        r.print("\n//    %s %s READs\n", m->name.c_str(), d->type);
        r.print("// -----------------------------------\n");
        d->read_ids(m, n, 1, image, rx - 1);
        change_cob_id_lines(l, "Rx", rx - 1, net_node, rx, "CAN_MSG_FLAG_RX");
      }
      for (int n = 1; n <= d->tx; ++n) {
        ++tx;
        r.print("\n//    %s %s WRITEs\n", m->name.c_str(), d->type);
        r.print("// -----------------------------------\n");
        d->write_ids(m, n, 1, image, tx - 1);
        change_cob_id_lines(l, "Tx", tx - 1, net_node, tx, "CAN_MSG_FLAG_TX");
      }
    } else if (t == "CO_IC4730") {
      m->net_table_index() = pack_member_rows(rx, tx, sdo);
      m->kw[KW_NET_COUNT] = port_index;  // the device's channel attribute
      require_integer_constant(m, "NODE_ID");
      // The ignition generator receives pointers to rx and tx and advances them itself. Its SDO
      // channel is counted before the call.
      gen_co_ignition_net_setup(m, ++sdo, l, m, &rx, &tx, network, image, k);
    } else if (node_net_setup setup = node_setup_of(t)) {
      m->net_table_index() = pack_member_rows(rx, tx, sdo);
      nodes = true;
      // The node's SDO and NMT objects are numbered from 1.
      const int s = ++sdo;
      require_integer_constant(m, "NODE_ID");
      // The same channel number goes into both SDO and NMT positions. The generator advances rx
      // and tx through the pointers.
      setup(m, s, s, l, m, &rx, &tx, net_node, image, k, 1, period);
    } else {
      can_refuse("ERROR:  %s: undefined channel type.\n", t.c_str());
    }
  }

  // Any remote node on a network slower than period 20 stops generation with exit code 2.
  if (nodes && period > 20) {
    con("\n\n\n\n\n");
    con("ERROR:  CANOPEN_NTW block %s should be in rate group \n        20 or faster when using JorbVen HT nodes.\n",
        network->name.c_str());
    con("\n\n\n\n\n");
    coder_exit(2);
  }

  for (ust_block* m : can_group_blocks(network, "RPTnmt", "MSG_")) {
    const std::string& t = m->type();
    m->can_port_index() = network->can_port_index();
    m->chassis_number() = network->chassis_number();
    // A CAN_MSG takes no PDO row and no SDO channel.
    if (t == "CAN_MSG") {
      setup_can_msg(m, 0, 0);
    } else if (t == "CO_SDO") {
      // Only bits 24-30 are replaced with the current 0-based channel count. The rx and tx bits
      // the block already held are kept.
      m->net_table_index() = (m->net_table_index() & ~(0x7F << 24)) | ((sdo & 0x7F) << 24);
      const int s = ++sdo;
      require_integer_constant(m, "NODE_ID");
      const std::string node = fv(m, "NODE_ID");
      // The SDO COB-ID is 0x600 plus the member's node id. CAN_ID_OUT receives it through ti1.
      r.print("        ti1 = 0x0600 + %s;\n", node.c_str());
      r.print("        %s = ti1; // CAN_ID_OUT\n", fv(m, "CAN_ID_OUT"));
      write_sdo_channel_cob_ids(r, s, l, node);
    } else {
      can_refuse("ERROR:  %s: undefined channel type.\n", t.c_str());
    }
  }

  // The table always has at least 4 receive and 4 transmit rows, even when fewer are used.
  write_id_table(r, l, sdo, std::max(rx, 4), std::max(tx, 4), image);
  r.print("      %s = %d;\n", fv(network, "RCV_MASK"), -1);
  // This closes the block that copen_image_setup opened with its `real_time == false` enable test.
  f_init.print("      }\n");
}

// Row 0 is the sync entry and row 1 is Sdo1. Then come s SDO rows, rx receive rows, tx transmit
// rows and one sentinel row whose fields are all ones.
void write_id_table(out_file& r, char l, int s, int rx, int tx, int image) {
  r.print("      IdTable%c[0].CobId = SyncCobId%c;\n", l, l);
  r.print("      IdTable%c[0].Index = 6;\n", l);
  r.print("      IdTable%c[0].CobIdType = OTHER_TYPE;\n", l);
  r.print("      IdTable%c[1].CobId = Sdo1%c.cCobId;\n", l, l);
  r.print("      IdTable%c[1].Index = 11;\n", l);
  r.print("      IdTable%c[1].CobIdType = OTHER_TYPE;\n", l);
  int row = 2;
  for (int j = 0; j < s; ++j, ++row) {
    r.print("      IdTable%c[%d].CobId = cSdo%d%c.sCobId;\n", l, row, j + 1, l);
    r.print("      IdTable%c[%d].Index = %d;\n", l, row, 12 + j);
    r.print("      IdTable%c[%d].CobIdType = OTHER_TYPE;\n", l, row);
  }
  for (int i = 0; i < rx; ++i, ++row) {
    r.print("      IdTable%c[%d].CobId = RxPdoCommunicationTable%c%d.CobId;\n", l, row, l, i);
    // Transmit indices start rx past the last receive index. Example: s 2, rx 4, tx 4 gives SDO
    // indices 12-13, receive 14-17, transmit 22-25 and the sentinel in row 12.
    r.print("      IdTable%c[%d].Index = %d;\n", l, row, 12 + s + i);
    r.print("      IdTable%c[%d].CobIdType = RX_PDO_TYPE;\n", l, row);
  }
  for (int i = 0; i < tx; ++i, ++row) {
    r.print("      IdTable%c[%d].CobId = TxPdoCommunicationTable%c%d.CobId;\n", l, row, l, i);
    r.print("      IdTable%c[%d].Index = %d;\n", l, row, 12 + s + 2 * rx + i);
    r.print("      IdTable%c[%d].CobIdType = TX_PDO_TYPE;\n", l, row);
  }
  r.print("      IdTable%c[%d].CobId = 0xFFFFFFFF;\n", l, row);
  r.print("      IdTable%c[%d].Index = 0xFF;\n", l, row);
  r.print("      IdTable%c[%d].CobIdType = 0xFF;\n", l, row);
  // s + rx + tx + 3 counts the two fixed rows, every channel and PDO row, and the sentinel. In the
  // example above that is 13, rows 0 to 12.
  r.print("      can_sort(%d, IdTable%c);\n", s + rx + tx + 3, l);
  r.print("      COImagesApp[%d].NumElementsInIdRefTable = %d;\n", image, s + rx + tx + 3);
}
