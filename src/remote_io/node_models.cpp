// The node models beside the RTD node: their channel tables and what they
// write after the supervision (the output words and transmit PDOs of the
// analog I/O and binary output nodes).
#include <string>

#include "canopen/canopen.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/rategroups.h"
#include "remote_io/channels.h"
#include "remote_io/node_frame.h"
#include "remote_io/node_supervision.h"
#include "remote_io/remote_io.h"

namespace {

// Channel tables without per-channel data: the configuration table (in a
// simulation build one more column and a zero row per configured pin) and
// the variable table of null rows.
void empty_config_table(node_ctx& c, const char* comment, int sim_rows) {
  // The header gets the extern declaration and the RAM file the definition, with matching
  // dimensions. A simulation build adds one column and sim_rows rows of {0}; the analog I/O node
  // passes 8, so its simulation table has 8 zero rows.
  const char* cn = c.cn();
  const node_model& nm = *c.model;
  const char* plus = simulate_mode ? "+1" : "";
  f_hdr.print("extern const uint32 CO_J_PLUS_%s_Chan_Config_Data[%s][%s%s];\n", cn, nm.num_chan, nm.config_num_sdo, plus);
  f_ram.print("const uint32 CO_J_PLUS_%s_Chan_Config_Data[%s][%s%s] = \n", cn, nm.num_chan, nm.config_num_sdo, plus);
  f_ram.print("{\n");
  f_ram.print("%s\n", comment);
  if (simulate_mode)
    for (int k = 0; k < sim_rows; ++k) f_ram.print("   {0},\n");
  f_ram.print("};\n");
}

void null_vars_table(node_ctx& c) {
  const char* cn = c.cn();
  const node_model& nm = *c.model;
  f_hdr.print("extern const CO_J_PLUS_Chan CO_J_PLUS_%s_Chan_Vars[%s];\n", cn, nm.num_chan);
  f_ram.print("const CO_J_PLUS_Chan CO_J_PLUS_%s_Chan_Vars[%s] = \n", cn, nm.num_chan);
  f_ram.print("{\n");
  // One null row is written per pin in the model's pin list.
  for (size_t k = 0; k < nm.pins.size(); ++k) f_ram.print("   {(int*)NULL, (int*)NULL, (VLBOOLEAN*)NULL},\n");
  f_ram.print("};\n");
}

// Strips one pair of double quotes only when the text is at least two characters long and begins
// and ends with a quote; for example, "K" becomes K, and an unquoted text is returned unchanged.
std::string unquoted(ust_block* b, const char* field) {
  std::string t = fv(b, field);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

// Takes bits 12 to 23 of a network table index; for example, 0x5003 gives 5.
int tx_base(int word) { return (word >> 12) & 0xFFF; }

const char* group_name(const node_ctx& c) { return rate_group_table[c.node->rg].name; }

// The eight bytes of a transmit row cleared at start-up.
void clear_tx_row(char port, int row) {
  // These lines go to the start-up file, so a transmit row starts with all eight bytes at zero.
  for (int b = 0; b < 8; ++b) f_init.print("   CO%cFifoTx[%d][%d] = 0;\n", port, row, b);
}

// The analog I/O node's output word: output 1 in bits 0..15, output 2 in
// bits 16..31.
void aio_output_word(node_ctx& c) {
  // The word is cleared first, then the raw values of the channels on pins 9 and 10 are ORed in at
  // shifts of 0 and 16; a pin with no channel leaves its half at zero. For example, raws 0x1234
  // and 0xAB give 0x00AB1234.
  out_file& f = *f_code;
  const char* word = c.f("T_DATA_7");
  f.print("\n   %s = 0;\n", word);
  for (int k = 1; k <= 2; ++k)
    if (ust_block* ch = node_channel(c.node, *c.model, 8 + k)) {
      f.print("   tus1 = (short)%s;\n", fv(ch, "RAW"));
      f.print("   %s |= tus1 << %d;\n", word, k == 1 ? 0 : 16);
    }
}

void aio_data_bytes(node_ctx& c, char port, int row) {
  out_file& f = *f_code;
  const char* word = c.f("T_DATA_7");
  // The word goes low byte first into bytes 0 to 3 of the row.
  f.print("   CO%cFifoTx[%d][0] =  (%s & 0x000000FF)        ;\n", port, row, word);
  f.print("   CO%cFifoTx[%d][1] = ((%s & 0x0000FF00) >> 8  );\n", port, row, word);
  f.print("   CO%cFifoTx[%d][2] = ((%s & 0x00FF0000) >> 16 );\n", port, row, word);
  f.print("   CO%cFifoTx[%d][3] = ((%s & 0xFF000000) >> 24 );\n", port, row, word);
  clear_tx_row(port, row);
}

// The send gate of a CANopen output node: the transmit period reached, no
// configuration fault, a port free of alarm, the node enabled.
void send_gate(node_ctx& c, const char* delay, const char* period_source) {
  // period_source is a format string that takes the delay field and the node name. When the gate
  // opens it zeroes the delay field. With two ports, the gate passes if either port is free of
  // alarm. Four braces are left open, so send_gate_close must follow every call.
  out_file& f = *f_code;
  f.print(period_source, c.f(delay), c.cn());
  f.print("   {\n");
  f.print("      %s = 0;\n", c.f(delay));
  f.print("      if (%s == FALSE) //no CFG fault \n", c.f("CFG_FAULT"));
  f.print("      {\n");
  if (c.two_ports)
    f.print("         if((%s == FALSE) || (%s == FALSE)) //no comm fault (redundant) \n", c.f("COMM_ALM_1"),
            c.f("COMM_ALM_2"));
  else
    f.print("         if(%s == FALSE)  //no comm fault (simplex)\n", c.f("COMM_ALM_1"));
  f.print("         {\n");
  f.print("            if ((%s == TRUE) && (%s == TRUE))   //enable\n", c.f("ENABLE"), c.f("ENABLED_OK"));
  f.print("            {\n");
}

void send_gate_close() {
  out_file& f = *f_code;
  f.print("            }\n");
  f.print("         }\n");
  f.print("      }\n");
  f.print("   }\n");
}

void aio_transmit(node_ctx& c) {
  // An output period of 0 writes nothing, and it also leaves MSG4D_DLY unadvanced.
  if (c.out_period == 0) return;
  out_file& f = *f_code;
  // Each port's row is the tx_base of its network table index, and the CANopen PDO number used is
  // that row plus one.
  const int t1 = tx_base(c.node->net_table_index()), t2 = tx_base(second_net_table_index(c.node));
  f.print("\n   // JV_AIO_10C Process TX Messages\n");
  aio_data_bytes(c, c.p1, t1);
  // On real-time networks only the data bytes are written per port; no send gate or send call is
  // written here.
  if (c.real_time()) {
    if (c.two_ports) aio_data_bytes(c, c.p2, t2);
  } else {
    send_gate(c, "MSG4D_DLY", "   if (%s >= *CO_J_PLUS_%s_Node_Tx_Msg_Info)\n");
    // Byte 4 on port 1 carries the rate group's watchdog, while port 2 uses T_DATA_2 as its own
    // counter, which goes from 255 back to 0.
    f.print("               CO%cFifoTx[%d][4] =  jv%s_watchdog;\n", c.p1, t1, group_name(c));
    iomaster_guard_open(f, c.node);
    f.print("               CanOpenSendPdoNow(CANPORT_%c,%d,0x5);\n", c.p1, t1 + 1);
    iomaster_guard_close(f);
    if (c.two_ports) {
      aio_data_bytes(c, c.p2, t2);
      const char* wd = c.f("T_DATA_2");
      f.print("               if (++%s > 255)  //watchdog\n", wd);
      f.print("                  %s = 0;\n", wd);
      f.print("               CO%cFifoTx[%d][4] =  (%s & 0x000000FF)        ;\n", c.p2, t2, wd);
      iomaster_guard_open(f, c.node);
      f.print("                  CanOpenSendPdoNow(CANPORT_%c,%d,0x5);\n", c.p2, t2 + 1);
      iomaster_guard_close(f);
      // In a redundant build, the second port's transmission type is 0xFE only on the controller
      // where VmeMasterController is TRUE; otherwise it is 0.
      if (pf_redundant_cpus) {
        f.print("                  if (VmeMasterController == TRUE)  { \n");
        f.print("                     TxPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", c.p2, t2 + 1);
        f.print("                  } else { \n");
        f.print("                     TxPdoCommunicationTable%c%d.TransmissionType = 0;\n", c.p2, t2 + 1);
        f.print("                  }\n");
      } else {
        f.print("                     TxPdoCommunicationTable%c%d.TransmissionType = 0xFE;\n", c.p2, t2 + 1);
      }
    }
    send_gate_close();
  }
  // The delay advances by the rate-group period after the gate. For example, with a 10 ms group
  // and a threshold of 50, a send comes every fifth pass: 0 after the send, then 10, 20, 30, 40
  // and 50.
  f.print("   %s += %d;\n", c.f("MSG4D_DLY"), c.rg_ms);
}

// The binary output node's output word, through its own scratch file: each
// connected channel's value in the bit of its channel number.
void bo_output_word(node_ctx& c) {
  // The word's lines go to a temporary file that is appended to f_code and then closed; if the
  // file cannot be opened, the run ends with code 2.
  out_file scratch;
  if (!open_tmpfile(scratch)) {
    con("Error In Open of Can Open Co_J_Plus Tmpfile");
    coder_exit(2);
  }
  const char* word = c.f("T_DATA_2");
  for (int n = 1; n <= 16; ++n)
    if (ust_block* ch = node_channel(c.node, *c.model, n)) {
      // The bit comes from the channel's own number, not from the pin; for example, channel 3 on
      // pin 5 uses bit 2. Each bit is cleared and then ORed with the lowest bit of the channel's
      // DISPLAY.
      const int bit = chan_num(ch) - 1;
      scratch.print("      %s &= ~(1 << %d);  //chan %d\n", word, bit, n);
      scratch.print("      %s |= ((%s& 0x1) << %d);  //chan %d\n", word, fv(ch, "DISPLAY"), bit, n);
    }
  append_file(*f_code, scratch);
  close_tmpfile(scratch);
}

void bo_data_bytes(node_ctx& c, char port, int row) {
  const char* word = c.f("T_DATA_2");
  // Only the low 16 bits are placed in the row, as bytes 0 and 1.
  f_code->print("   CO%cFifoTx[%d][0] =  (%s & 0x000000FF)       ;\n", port, row, word);
  f_code->print("   CO%cFifoTx[%d][1] = ((%s & 0x0000FF00) >> 8 );\n", port, row, word);
  clear_tx_row(port, row);
}

void bo_transmit(node_ctx& c) {
  if (c.out_period == 0) return;
  out_file& f = *f_code;
  const int t1 = tx_base(c.node->net_table_index()), t2 = tx_base(second_net_table_index(c.node));
  f.print("\n   // JV_BO_16C Process TX Messages\n");
  bo_data_bytes(c, c.p1, t1);
  if (c.real_time()) {
    if (c.two_ports) bo_data_bytes(c, c.p2, t2);
  } else {
    f.print("   \n   // TxPD01 -- Message sent to the J_PLUS\n");
    f.print("//           This is a message sent to the JV_BO_16C (hence the TxPDO) and\n");
    f.print("//           sent by the controller (this application, hence the Tx buffers)\n");
    f.print("//------------------------------------------------------------------------------\n");
    send_gate(c, "MSG2D_DLY", "   if (%s >= *CO_J_PLUS_%s_Node_Msg_Info[1])\n");
    // On the CANopen path, the watchdog goes in byte 2 and port 1 is sent with length 0x3. Port 2
    // gets only its data bytes inside the gate.
    f.print("               CO%cFifoTx[%d][2] = jv%s_watchdog;\n", c.p1, t1, group_name(c));
    f.print("               CanOpenSendPdoNow(CANPORT_%c,%d,0x3);\n", c.p1, t1 + 1);
    if (c.two_ports) bo_data_bytes(c, c.p2, t2);
    send_gate_close();
  }
  f.print("   %s += %d;\n", c.f("MSG2D_DLY"), c.rg_ms);
}

}  // namespace

// Pins 1 to 8 each give a row of type, units and cold junction, or a zero row when no channel is
// connected. The type is tc_index of the unquoted TC_TYPE; units are 0x260000 for "mV" and
// otherwise 0x2D0000; the cold junction is 1 only for "ON_DEVICE".
void tc_channel_tables(node_ctx& c) {
  const char* cn = c.cn();
  const node_model& nm = *c.model;
  // The first pointer: where the runtime leaves the raw cold junction.
  channel_vars_table(c, "CJ_RAW");
  f_hdr.print("extern const uint32 CO_J_PLUS_%s_Chan_Config_Data[%s][%s];\n", cn, nm.num_chan, nm.config_num_sdo);
  f_ram.print("const uint32 CO_J_PLUS_%s_Chan_Config_Data[%s][%s] = \n", cn, nm.num_chan, nm.config_num_sdo);
  f_ram.print("{\n");
  f_ram.print("// {DeviceType, Units, CJ} \n");
  for (int k = 1; k <= 8; ++k) {
    ust_block* ch = node_channel(c.node, nm, k);
    if (!ch) {
      f_ram.print("   {0,0,0},\n");
      continue;
    }
    const unsigned type = static_cast<unsigned>(tc_index(unquoted(ch, "TC_TYPE")));
    const unsigned units = std::string(fv(ch, "UNITS")) == "\"mV\"" ? 0x260000 : 0x2D0000;
    const unsigned cj = std::string(fv(ch, "CJ_SELECT")) == "\"ON_DEVICE\"" ? 1 : 0;
    f_ram.print("   {0x%X,0x%X,0x%X},\n", type, units, cj);
  }
  f_ram.print("};\n");
}

void aio_channel_tables(node_ctx& c) {
  empty_config_table(c, "/* {DeviceType, Units} */", 8);
  null_vars_table(c);
}

void bi_channel_tables(node_ctx& c) {
  empty_config_table(c, "/* {DeviceType, Units} */", 16);
  null_vars_table(c);
}

void bo_channel_tables(node_ctx& c) {
  empty_config_table(c, "/* {DeviceType, Failmode, Units} */", 16);
  null_vars_table(c);
}

// The order is the output word, the transmit, then the sequencing, which is skipped in simulation
// although its guard lines are still written, and last section 10 with false.
void aio_closing_sections(node_ctx& c) {
  aio_output_word(c);
  aio_transmit(c);
  iomaster_guard_open(*f_code, c.node);
  if (!simulate_mode) gen_node_sequencing(c);
  iomaster_guard_close(*f_code);
  gen_node_section_10(c, false);
}

// The binary output node writes its word and transmit before section 10, with true.
void bo_closing_sections(node_ctx& c) {
  bo_output_word(c);
  bo_transmit(c);
  gen_node_section_10(c, true);
}

// Models without their own closing sections write only section 10, with true.
void gen_node_closing_sections(node_ctx& c) { gen_node_section_10(c, true); }
