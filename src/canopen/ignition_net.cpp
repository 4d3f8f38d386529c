// The network side of an ignition controller: its part of the network's
// reset body, its node number checks and its PDO COB-IDs.
#include <string>

#include "can/can.h"
#include "can/can_members.h"
#include "canopen/canopen.h"
#include "canopen/device_frame.h"
#include "canopen/ignition_pins.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/rategroups.h"
#include "core/rc.h"

namespace {

// This is the same expression start_up_values gives RD_ID_STAT, so reset and start-up leave the
// identity requests alike.
const char* const identity_initial =
    "(IDREQSDOINITIAL_BIT << DEVICE_IDREQSDO_SHFT)|(IDREQSDOINITIAL_BIT << SERIAL_IDREQSDO_SHFT)|"
    "(IDREQSDOINITIAL_BIT << REV_IDREQSDO_SHFT)|(IDREQSDOINITIAL_BIT << PRODUCT_IDREQSD_SHFT)|"
    "(IDREQSDOINITIAL_BIT << VENDOR_IDREQSDO_SHFT)";

// The node number the duplicate test takes: a constant's value, or a
// tunable's start value; none for an input wired to another block.
bool node_number(const ust_fld* id, int& n) {
  // An unwired input's text is the number, so "5" gives 5. A wired one counts only when it has a
  // reference name and a start value; otherwise there is no number and no duplicate test.
  if (!ignition_wired(id)) {
    n = static_cast<int>(rc_value(id->value));
    return true;
  }
  if (!id->has_refname() || !id->init_value()) return false;
  n = static_cast<int>(rc_value(*id->init_value()));
  return true;
}

void check_duplicate_node(ust_block* b, const ust_fld* id, int port_index) {
  int n = 0;
  if (!node_number(id, n)) return;
  std::string earlier;
  // Only a result of 1 is a clash, with earlier naming the other block. The error stops the coder
  // with code 2.
  if (register_node_id(n, port_index, b->name, earlier) != 1) return;
  con("\n\n\nERROR:  Duplicate Node ID's \"%d\" on the same CAN network for the same CAN message will cause a conflict, \n",
      n);
  con("        in the %s block and in %s block. Change Node ID. \n", b->name.c_str(), earlier.c_str());
  con("              ");
  coder_exit(2);
}

// A tunable node number may not be allowed above 127; an input from another
// block can only be warned about. A reference that names no tune block is
// taken as such an input.
void check_node_limit(ust_block* b, const ust_fld* id) {
  // Constants are not limited here. A reference naming a found block with more than one field has
  // its second field limit-checked, and a value over 127 stops the coder with code 2. Any other
  // case only warns and goes on.
  if (!ignition_wired(id)) return;
  ust_block* tune = id->has_refname() ? find_block(block_tree, id->refname()) : nullptr;
  if (tune && tune->flds.size() > 1) {
    require_number_limit(tune, tune->flds[1]);
    if (static_cast<int>(rc_value(tune->flds[1].value)) > 127) {
      con("\n\n\nWARNING:  Your Tunable Limit in %s\n", b->name.c_str());
      con("WARNING:  for NODE_ID is above the 127 limit \n");
      coder_exit(2);
    }
    return;
  }
  con("\n\n\nWARNING:  Your Limit in %s for NODE_ID may be above the 127 limit\n", b->name.c_str());
  con("WARNING:  The input comes from another block and should be limited to 127\n\n\n");
}

// The values cleared at reset: the PDO 1 bits to FALSE, the PDO 2 bits to 0, and the reals and
// history values to 0.0.
const char* const false_outputs[] = {"STALLED",  "FIRING",    "ENABLED",   "KEY_STATE", "DI1_STATE", "DI2_STATE",
                                     "DI3_STATE", "DO1_STATE", "TEST_MODE", "ALARM",     "SHUTDOWN",  "SKIP_FIRE",
                                     "DERATED",  "PRFILE_UPD", "MAINT_DUE", "PEND_SD"};
const char* const real_zero_outputs[] = {"PRFILE_USE", "EST_SPEED", "OPEN_COIL", "SHORT_COIL", "BOOST_OUT"};
const char* const zero_outputs[] = {"INT_FLT",    "CNF_FLT",    "CPUTEMP_HI", "CPUTEMP_SD", "BATT_HI",  "BATT_LO",
                                    "RPDO1_TO",   "SPAR_DIAG1", "SPAR_DIAG2", "SPAR_DIAG3", "SPAR_DIAG4", "BAD_PATT",
                                    "NO_TRIG",    "NO_RESET",   "PATT_FLT",   "BOOST_WRN"};
const char* const history_outputs[] = {"H_OPENCOIL", "H_SHRTCOIL", "H_BOOSTOUT", "H_STATUS"};

}  // namespace

// Adds a message table entry, marked 1 or 0 by enable, only while the table has room, and a
// disabled block stops there. Otherwise it writes the controller's part of the reset body, checks
// the node number, advances the row counters by three receive rows and one transmit row, and
// writes the PDO COB-IDs.
void gen_co_ignition_net_setup(ust_block*, int S, char L, ust_block* b, int* rx_rows, int* tx_rows,
                               ust_block* network, int, int port_index) {
  const bool enabled = ignition_enabled(b);
  if (can_msg_cursor < can_msg_table_size) add_can_msg_entry(&can_msg_table[can_msg_cursor++], enabled ? 1 : 0, b);
  if (!enabled) return;
  require_node_id(b);

  out_file& r = copen_reset_piece;
  const char* cn = block_cname(b).c_str();
  auto f = [b](const char* field) { return device_text(b, field); };
  const std::string node = f("NODE_ID");
  write_sdo_channel_cob_ids(r, S, L, node);

  const std::string st = ignition_status(b);
  // Setting the _t last values TRUE means an input already TRUE after reset is not taken as a
  // rising edge by the requests code. The _l latches set TRUE make the routine request the map and
  // identity again.
  for (const char* m : {"Rd_Id_Trg_t= TRUE;", "En_Test_Md_t= TRUE;", "Rd_Id_Trg_l= TRUE;", "Sdo_Map_l= TRUE;",
                        "State = FALSE;", "Current_SDO = 0;"})
    r.print("      %s%s\n", st.c_str(), m);

  r.print("      for (ti1=0; ti1<%d;ti1++)\n", static_cast<int>(ignition_coils(b).size()));
  r.print("      {\n");
  for (const char* m : {"Use_Curr_1_", "Use_Time_1_", "Use_Curr_2_", "Use_Time_2_", "Use_Curr_3_", "Use_Time_3_"})
    r.print("         *Coil_Up_%s[ti1].%s = 0;\n", cn, m);
  // Both status records of every coil row lose their pulse, edge and latch state.
  for (const char* side : {"Coil_Up_%s[ti1].Rfrsh_Stat_", "Coil_Dn_%s[ti1].Apply_Stat_"}) {
    char row[128];
    std::snprintf(row, sizeof row, side, cn);
    for (const char* m : {"Trig_c = FALSE;", "Trig_t = FALSE;", "Trig_l = FALSE;", "State = 0;"})
      r.print("         ((Coil_Status*)%s)->%s\n", row, m);
  }
  r.print("      }\n");

  r.print("      %s  = %s; // RD_ID_STAT\n", f("RD_ID_STAT"), identity_initial);
  r.print("      %s  = 0;    // VENDOR_ID\n", f("VENDOR_ID"));
  r.print("      %s  = 0;    // PRODUCT_ID\n", f("PRODUCT_ID"));
  r.print("      %s  = 0;    // REV_NUM\n", f("REV_NUM"));
  r.print("      %s  = 0;    // SERIAL_NUM\n", f("SERIAL_NUM"));
  r.print("      strcpy(%s, \"\");// DEVICE_NM \n", f("DEVICE_NM"));
  r.print("      %s  = (IDREQSDOINITIAL_BIT << DEVICE_IDREQSDO_SHFT) ; // SDO_STAT\n", f("SDO_STAT"));

  // R and T are this device's first rows, read before the counters advance; for example, R = 4
  // gives rows 4..6.
  const int R = *rx_rows, T = *tx_rows;
  r.print("      ResponseDataSdo%d%c.ReceiveFlag = 0;\n", S, L);
  for (int m = 1; m <= 3; ++m) {
    const std::string n = std::to_string(m);
    r.print("      RxPdoBuffer%c[%d].PdoReceived = FALSE;  // Drive NEW_MSG%d\n", L, R + m - 1, m);
    r.print("      %s = 0; // MSG%dODATA\n", f(("MSG" + n + "ODATA").c_str()), m);
    r.print("      %s = 0; // MSG%dDRATE\n", f(("MSG" + n + "DRATE").c_str()), m);
    r.print("      %s = FALSE; // MSG_TO%d\n", f(("MSG_TO" + n).c_str()), m);
  }
  for (int i = 0; i < 8; ++i) r.print("      CO%cFifoTx[%d][%d] = 0;\n", L, T, i);

  r.print("      // CO_IC4730 block's output fields initial values\n");
  for (const char* o : false_outputs) r.print("      %s = FALSE;\n", f(o));
  for (const char* o : real_zero_outputs) r.print("      %s = %s;\n", f(o), rcn(0.0));
  for (const char* o : zero_outputs) r.print("      %s = 0;\n", f(o));
  for (const char* o : history_outputs) r.print("      %s = %s;\n", f(o), rcn(0.0));

  // The checks run after the reset text is written and stop the coder on a duplicate or on a
  // tunable over 127.
  const ust_fld* id = find_block_field(b, "NODE_ID");
  check_duplicate_node(b, id, port_index);
  check_node_limit(b, id);

  *rx_rows += 3;
  *tx_rows += 1;
  gen_co_ignition_pdo_ids(b, network);
}

// Reads the rows from the packed net table index, low 12 bits R and next 12 bits T; for example,
// 0x005003 gives R = 3 and T = 5. It also counts the block in its rate group's n_gather.
void gen_co_ignition_pdo_ids(ust_block* b, ust_block* network) {
  ++rate_group_table[b->rg].n_gather;
  out_file& r = copen_reset_piece;
  const char* cn = block_cname(b).c_str();
  const char* name = b->name.c_str();
  const char* node = device_text(b, "NODE_ID");
  const char* net_node = device_text(network, "NODE_ID");
  const char L = can_port_letter(b->can_port_index());
  const int packed = b->net_table_index();
  const int R = packed & 0xFFF;
  const int T = (packed >> 12) & 0xFFF;

  r.print("\n//    %s CO_IC4730 WRITEs\n", name);
  r.print("// -----------------------------------\n");
  // The transmit COB-ID is (1<<8) + 0x100 + node, so node 5 gives 517. CanOpenChangeCobId is given
  // T + 1 while the tables use T.
  f_hdr.print("#define MSG4IDOUT_ID_%s ((%d<<8) + 0x0100 + %s) \n", cn, 1, node);
  r.print("      TxPdoCommunicationTable%c%d.CobId = MSG4IDOUT_ID_%s;\n", L, T, cn);
  r.print("      TxPdoCommunicationTable%c%d.ChangeCobId = TRUE;\n", L, T);
  r.print("      CanOpenChangeCobId(CANPORT_%c,(uint16)%s,(uint16)%d,CAN_MSG_FLAG_TX,MSG4IDOUT_ID_%s);\n", L, net_node,
          T + 1, cn);
  r.print("      TxPdoMappingParms%c%d.SubIndex = %d;\n", L, T, 4);
  const ust_fld* skip = find_block_field(b, "SYNC_SKIP");
  const char* n = skip->value.c_str();
  // A constant SYNC_SKIP is written once here; a wired one is clamped, as the transmit section
  // does each pass.
  if (!ignition_wired(skip)) {
    r.print("      TxPdoCommunicationTable%c%d.TransmissionType = %s;\n", L, T, n);
  } else {
    ignition_sync_skip_clamp(r, L, T, n, "   ");
  }

  r.print("\n//    %s CO_IC4730 READs\n", name);
  r.print("// -----------------------------------\n");
  for (int m = 1; m <= 3; ++m) {
    // Receive COB-ID m is (m<<8) + 0x80 + node, so m = 3 with node 5 gives 901. The call again
    // gets the row plus one, R + m.
    f_hdr.print("#define MSG%dIDOUT_ID_%s ((%d<<8) + 0x0080 + %s) \n", m, cn, m, node);
    const std::string out = "MSG" + std::to_string(m) + "IDOUT";
    r.print("      %s = MSG%dIDOUT_ID_%s ; // MSG%dIDOUT\n", device_text(b, out.c_str()), m, cn, m);
    r.print("      RxPdoCommunicationTable%c%d.CobId = MSG%dIDOUT_ID_%s;\n", L, R + m - 1, m, cn);
    r.print("      RxPdoCommunicationTable%c%d.ChangeCobId = TRUE;\n", L, R + m - 1);
    r.print("      CanOpenChangeCobId(CANPORT_%c,(uint16)%s,(uint16)%d,CAN_MSG_FLAG_RX,MSG%dIDOUT_ID_%s);\n", L, net_node,
            R + m, m, cn);
    r.print("      RxPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", L, R + m - 1);
  }
}
