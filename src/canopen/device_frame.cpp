// The CANopen field-device frame: parent network, per-port processes,
// receive skeleton, identity reads and the countdown over a port's devices.
#include "canopen/device_frame.h"

#include <stdexcept>
#include <unordered_map>

#include "can/can.h"
#include "canopen/canopen.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/rategroups.h"
#include "core/rc.h"

const char* device_text(ust_block* b, const char* field) {
  // A missing field is a fault of the generator itself, not of the user's input, so it throws
  // instead of refusing the block. The returned pointer lives as long as the field's value.
  ust_fld* f = find_block_field(b, field);
  if (!f) throw std::logic_error(std::string("no field ") + field + " in " + b->type());
  return f->value.c_str();
}

// Gives the text of a real constant as rclookup renders it, ready to print into generated code.
const char* rcn(double v) { return rclookup(v).c_str(); }

const char* device_ctx::msg(const char* pattern, int m) const {
  char name[32];
  // The pattern takes one number, so "MSG%dODATA" with m 2 looks up MSG2ODATA; names must fit in
  // 31 characters.
  std::snprintf(name, sizeof name, pattern, m);
  return device_text(b, name);
}

namespace {

// The processes of one device type on one port.
struct port_processes {
  // Heads are written once, with the first device that has a count. State 2 means the text has
  // been appended to f_vlsp, so later devices must not write to these pieces.
  int state = 0;  // 0 none yet, 1 heads written and pieces open, 2 closed
  // A temporary file holding the slow-message process body until close_processes appends it; it is
  // used only by kinds with slow_process.
  out_file slow;
  // A temporary file holding the identity process body, which every kind has.
  out_file ident;
};
port_processes processes[num_can_ports][CO_DEV_TYPES];

// How often each device block is named by the member lists of the CANopen
// networks, counted once per run.
struct listing_counts {
  // The network count at the last build; -1 forces a build on the first call, and any later change
  // in count rebuilds the map.
  int built_for = -1;
  std::unordered_map<const ust_block*, int> counts;
};
listing_counts& listings() {
  static listing_counts l;
  return l;
}

void refuse_listed_twice(ust_block* b) {
  listing_counts& l = listings();
  // Rebuilding only when the network count changes means the member lists are walked once per run
  // rather than once per device.
  if (l.built_for != can_network_count) {
    l.counts.clear();
    // Stops at max_can_networks or at the first null entry, whichever comes first. Only PDO_
    // entries of RPTpdo groups in COPEN_NTW networks are counted, and names with no block are
    // skipped.
    for (int i = 0; i < max_can_networks && can_network_table[i]; ++i) {
      if (can_network_table[i]->type() != "COPEN_NTW") continue;
      for (ust_fld& g : can_network_table[i]->flds) {
        if (!g.tpl || g.tpl->kind != 1 || g.tpl->name != "RPTpdo") continue;
        for (ust_fld& s : g.sub)
          if (s.tpl && s.tpl->name == "PDO_")
            if (ust_block* m = find_block(block_tree, s.value)) ++l.counts[m];
      }
    }
    l.built_for = can_network_count;
  }
  auto it = l.counts.find(b);
  // A block named once, or not at all, passes; being listed twice in one network counts the same
  // as once in each of two.
  if (it != l.counts.end() && it->second > 1)
    can_refuse("ERROR:  %s is listed more than once in CANopen networks.\n", b->name.c_str());
}

// For a tag X this gives CANOPEN_XSlowMsg, and the port number is appended where it is used.
std::string slow_proc(const device_kind& k) { return std::string("CANOPEN_") + k.tag + "SlowMsg"; }

void declare_process(const std::string& proc, int port) {
  const char* p = proc.c_str();
  // Each process gets a PID extern, its storage, a prototype and a kill step. The kill step only
  // runs for a PID above 0, so a process that was never created is not killed.
  f_hdr.print("extern VLOS_PROCESSID _%sPid%1d;\n", p, port);
  f_ram.print("VLOS_PROCESSID _%sPid%1d;\n", p, port);
  f_hdr.print("extern VLOS_PROCESS   %s%1d(void *pParam);\n", p, port);
  f_kill.print("   if (_%sPid%1d > 0)\n", p, port);
  f_kill.print("      VLOS_KillProcess(_%sPid%1d);\n", p, port);
}

void open_piece(out_file& piece, const char* error) {
  // A temporary file that cannot be opened ends the run with exit code 2 and the kind's own
  // message.
  if (!open_tmpfile(piece)) {
    con("%s", error);
    coder_exit(2);
  }
}

// Writes each process up to its open while(1) {, leaving the loop and the function for
// close_processes to close. The slow process sleeps 2000 ms before its loop. The identity process
// clears the SDO client buffer and sleeps 200 ms on each pass.
void write_heads(device_ctx& c, port_processes& pp) {
  const device_kind& k = *c.k;
  const int port = c.port;
  if (k.slow_process) declare_process(slow_proc(k), port);
  declare_process(k.id_proc, port);
  if (k.slow_process) {
    open_piece(pp.slow, k.slow_error);
    out_file& s = pp.slow;
    s.print("\n/*      ****Transmit of Valve's CANOpen Slow Messages PROCESS****       */\n");
    s.print("VLOS_PROCESS %s%1d(void *pParam)\n", slow_proc(k).c_str(), port);
    s.print(" {\n\n");
    s.print(" REAL  tr1,tr2; /* Temporaries */\n");
    s.print(" unsigned int tusl1, tusl2; /* Temps for blocks within a rategroup */\n\n");
    s.print(" REAL * tptr1;\n");
    s.print(" INTEGER * tpti1;\n");
    if (pf_cpu_565) s.print("   enable();\n");
    s.print("   VLOS_SleepMillisec(2000);\n");
    s.print("   while(1)\n");
    s.print("   {\n");
  }
  open_piece(pp.ident, k.id_error);
  out_file& i = pp.ident;
  const int S = c.S;
  const char L = c.L;
  i.print("\n/*      ****Transmit/Receive of Valve's Identity Message PROCESS****       */\n");
  i.print("VLOS_PROCESS %s%1d(void *pParam)\n", k.id_proc, port);
  i.print(" {\n\n");
  i.print(" REAL  tr1,tr2; /* Temporaries */\n");
  i.print(" unsigned int tusl1, tusl2; /* Temps for blocks within a rategroup */\n");
  if (pf_cpu_565) i.print("   enable();\n");
  i.print("   VLOS_SleepMillisec(2000);\n");
  i.print("   ClientSDOMessageBuffer%d%c.Id = 0;\n", S, L);
  i.print("   for (tusl1 = 0; tusl1 < 8; tusl1++)\n");
  i.print("   {\n");
  i.print("     ClientSDOMessageBuffer%d%c.DataByte[tusl1] = 0;\n", S, L);
  i.print("   }\n");
  i.print("   ClientSDOMessageBuffer%d%c.DataLength = 0;\n", S, L);
  i.print("   ClientSDOMessageBuffer%d%c.Priority = 0;\n", S, L);
  i.print("   ClientSDOMessageBuffer%d%c.TimeStamp = 0;\n\n", S, L);
  i.print("   while(1)\n");
  i.print("   {\n");
  i.print("     VLOS_SleepMillisec(200);\n");
}

// On a trigger while the network STATE is 2, SDO_RD_T is set. While it stays set, SDO_1SHOT lets
// each identity value be read once; the next pass clears SDO_RD_T, and SDO_1SHOT is cleared once
// SDO_RD_T is FALSE.
void identity_reads(device_ctx& c) {
  out_file& i = *c.ident;
  const int S = c.S;
  const char L = c.L;
  const char* state = c.net_f("STATE");
  const char* trg = c.f("RD_ID_TRG");
  const char* rd = c.f("SDO_RD_T");
  const char* shot = c.f("SDO_1SHOT");
  const char* temp = c.f("TEMP1_T");
  const char* stat = c.f("RD_ID_STAT");
  i.print("       if ((%s == TRUE) && (%s == 2))  // RD_ID_TRG\n", trg, state);
  i.print("       {\n");
  i.print("         %s = TRUE;  // SDO_RD_T\n", rd);
  i.print("       }\n\n");
  i.print("       if ((%s == TRUE) && (%s == 2))  // SDO_RD_T\n", rd, state);
  i.print("       {\n");
  i.print("         if (%s == FALSE)  // SDO_1SHOT\n", shot);
  i.print("         {\n");
  i.print("           %s = TRUE;  // SDO_1SHOT\n\n", shot);
  const auto& ids = c.k->identity;
  for (size_t j = 0; j < ids.size(); ++j) {
    const identity_value& v = ids[j];
    const int sub = static_cast<int>(j) + 1;
    const char* out = c.f(v.output);
    char code[3][48];
    const char* names[3] = {"IDREQSDOOK", "IDREQSDOABORT", "IDREQSDOTIMEOUT"};
    // Each value owns one 4-bit nibble of RD_ID_STAT, so the OK, abort and timeout codes are
    // shifted into it; a shift of 0 prints the bare name.
    for (int n = 0; n < 3; ++n) {
      if (v.shift)
        std::snprintf(code[n], sizeof code[n], "(%s << %d)", names[n], v.shift);
      else
        std::snprintf(code[n], sizeof code[n], "(%s)", names[n]);
    }
    i.print("           // Request Valve's Identity Object's %s (Object 0x1018 SubIndex %d).\n", v.what, sub);
    i.print("           // -------------------------------------------------------------------------\n");
    i.print("           ResponseDataSdo%d%c.ReceiveFlag  = 0;\n", S, L);
    i.print("           tusl1 = cSdo%d%c.cCobId;\n", S, L);
    // Under the CANopen SDO protocol, byte 0 (0x40) is an upload request, bytes 1 and 2 hold index
    // 0x1018 low byte first, and byte 3 is the subindex.
    i.print("           ClientSDOMessageBuffer%d%c.DataByte[0] = 0x40;\n", S, L);
    i.print("           ClientSDOMessageBuffer%d%c.DataByte[1] = 0x18;\n", S, L);
    i.print("           ClientSDOMessageBuffer%d%c.DataByte[2] = 0x10;\n", S, L);
    i.print("           ClientSDOMessageBuffer%d%c.DataByte[3] = 0x%02X;\n", S, L, sub);
    i.print("           CanOpenSendNmtNow(CANPORT_%c,tusl1,&ClientSDOMessageBuffer%d%c,8);\n", L, S, L);
    i.print("           VLOS_SleepMillisec(50);\n");
    // After the first 50 ms sleep the loop allows 39 more, about 2 s in all, before it gives up as
    // a timeout.
    i.print("           tusl1  = 1;\n");
    i.print("           while ((ResponseDataSdo%d%c.ReceiveFlag == 0) && (tusl1 < 40))\n", S, L);
    i.print("           {\n");
    i.print("             VLOS_SleepMillisec(50);\n");
    i.print("             tusl1++;\n");
    i.print("           }\n\n");
    i.print("           // SdoResponse received or a timeout.\n");
    i.print("           // ----------------------------------\n");
    i.print("           if (ResponseDataSdo%d%c.ReceiveFlag != 0)\n", S, L);
    i.print("           {\n");
    // Only a reply echoing index 0x1018 and this subindex, with command byte 0x43 (an expedited
    // 4-byte upload reply), counts; bytes 4 to 7 form the value low byte first.
    i.print("             if ((ResponseDataSdo%d%c.ReceiveData[0] == 0x43) &&\n", S, L);
    i.print("                 (ResponseDataSdo%d%c.ReceiveData[1] == 0x18) &&\n", S, L);
    i.print("                 (ResponseDataSdo%d%c.ReceiveData[2] == 0x10) &&\n", S, L);
    i.print("                 (ResponseDataSdo%d%c.ReceiveData[3] == 0x%02X))\n", S, L, sub);
    i.print("             {\n");
    i.print("               %s  = ResponseDataSdo%d%c.ReceiveData[4];\n", temp, S, L);
    i.print("               %s  |= (ResponseDataSdo%d%c.ReceiveData[5] << 8);\n", temp, S, L);
    i.print("               %s  |= (ResponseDataSdo%d%c.ReceiveData[6] << 16);\n", temp, S, L);
    i.print("               %s  |= (ResponseDataSdo%d%c.ReceiveData[7] << 24);\n", temp, S, L);
    i.print("               %s  = %s;  // %s\n", out, temp, v.output);
    // The mask keeps the other three nibbles and the code replaces this value's own; for VENDOR_ID
    // the mask 0x0FFF keeps the lower 12 bits.
    i.print("               %s = (%s & %s) | %s;  // RD_ID_STAT\n", stat, stat, v.mask, code[0]);
    i.print("             }\n");
    i.print("             else\n");
    i.print("             {\n");
    i.print("               %s = 0;  // %s\n", out, v.output);
    i.print("               %s = (%s & %s) | %s;  // RD_ID_STAT\n", stat, stat, v.mask, code[1]);
    i.print("             }\n");
    i.print("           }\n");
    i.print("           else\n");
    i.print("           {\n");
    i.print("             %s = 0;  // %s\n", out, v.output);
    i.print("             %s = (%s & %s) | %s;  // RD_ID_STAT\n", stat, stat, v.mask, code[2]);
    // A blank line separates the values, and none follows the last one.
    i.print(j + 1 < ids.size() ? "           }\n\n" : "           }\n");
  }
  i.print("         }\n");
  i.print("         else\n");
  i.print("         {\n");
  i.print("           %s = FALSE;  // SDO_RD_T\n", rd);
  i.print("         }\n");
  i.print("       }\n");
  i.print("       else if(%s == FALSE)  // SDO_RD_T\n", rd);
  i.print("       {\n");
  i.print("         %s = FALSE;  // SDO_1SHOT\n", shot);
  i.print("       }\n");
}

void close_processes(const device_kind& k, int port, port_processes& pp) {
  // In SIMULATE the process start is held behind the kind's first-time flag, which is cleared
  // after the processes are started.
  if (simulate_mode) f_init.print("   if (%s == 1) {\n", k.first_time);
  auto start = [&](const std::string& proc) {
    const char* p = proc.c_str();
    f_init.print("   VLOS_ResumeProcess(_%sPid%1d=VLOS_CreateProcess((VLOS_PROCESS)", p, port);
    f_init.print("%s%1d,REGIONSIZE,prio_COMMUNICATIONS,\"_%s\",0));\n", p, port, p);
  };
  // Processes start in the order of their heads, the slow one first when the kind has it.
  if (k.slow_process) start(slow_proc(k));
  start(k.id_proc);
  if (simulate_mode) {
    f_init.print("   %s = 0; \n", k.first_time);
    f_init.print("   }\n");
  }
  // The braces close the while loop and the function that write_heads opened.
  if (k.slow_process) {
    append_file(f_vlsp, pp.slow);
    close_tmpfile(pp.slow);
    f_vlsp.print("   }\n");
    f_vlsp.print(" }\n");
    f_vlsp.print("\n");
  }
  append_file(f_vlsp, pp.ident);
  close_tmpfile(pp.ident);
  f_vlsp.print("   }\n");
  f_vlsp.print(" }  // END SDO Client\n");
  f_vlsp.print("\n");
  // Marks the port's processes as written, so device_code routes later text to scratch pieces.
  pp.state = 2;
}

void device_code(device_ctx& c, port_processes* pp) {
  const device_kind& k = *c.k;
  ust_block* b = c.b;
  const int S = c.S;
  const char L = c.L;
  if (k.identity_initial) {
    // The four nibbles all begin in the initial state, and the identity values begin at 0 before
    // any read.
    f_init.print("   %s  = (IDREQSDOINITIAL << 12)|(IDREQSDOINITIAL << 8)|(IDREQSDOINITIAL << 4)|(IDREQSDOINITIAL); // RD_ID_STAT\n",
                 c.f("RD_ID_STAT"));
    for (const identity_value& v : k.identity) f_init.print("   %s  = 0;    // %s\n", c.f(v.output), v.output);
  }
  // Opens heads only for a port that has devices of this kind counted; a block outside the count
  // never opens them.
  if (pp && pp->state == 0 && co_device_count[c.port][k.dev] > 0) {
    pp->state = 1;
    c.slow = k.slow_process ? &pp->slow : nullptr;
    c.ident = &pp->ident;
    write_heads(c, *pp);
  }
  // Pieces of a port whose processes are closed already (a count that did
  // not include this block) take the text in a scratch that is dropped.
  out_file lost_slow, lost_ident;
  // Scratch pieces are local and dropped when this call returns, so text written while state is 0
  // or 2 never reaches the output.
  if (pp && pp->state == 1) {
    c.slow = k.slow_process ? &pp->slow : nullptr;
    c.ident = &pp->ident;
  } else {
    if (k.slow_process) c.slow = &lost_slow;
    c.ident = &lost_ident;
  }

  // Each device declares an SDO client buffer of its own, named by its SDO channel S and port
  // letter L.
  f_ram.print(" CanOpenMessageSt ClientSDOMessageBuffer%d%c;\n\n", S, L);
  f_hdr.print(" extern CanOpenMessageSt ClientSDOMessageBuffer%d%c;\n\n", S, L);
  f_init.print("   ResponseDataSdo%d%c.ReceiveFlag  = 0;\n", S, L);

  const char* A = c.net_f("ACTIVE");
  const char* E = c.net_f("CAN_NTW_EN");
  const char* D = c.f(k.enable_field);
  if (c.slow) {
    c.slow->print("     if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)) // enable\n", A, E, D);
    // The brace has no newline; the kind's body continues the line.
    c.slow->print("     {");
  }
  out_file& i = *c.ident;
  i.print("\n//      Test Network Active and Network Enabled and Valve block enabled.\n");
  i.print("\n//             for block name %s\n", b->name.c_str());
  i.print("//      ----------------------------------------------------------------\n");
  // On a VME master only the I/O master runs the identity reads.
  if (pf_vme_master)
    i.print("     if((%s == TRUE) && (%s == TRUE) && (%s == TRUE) && (VmeMasterController == TRUE)) // enable\n", A, E,
            D);
  else
    i.print("     if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)) // enable\n", A, E, D);
  i.print("     {\n");
  // With a slow process the brace closes as "} // Image enable CO"; without one it is a plain "}".
  // Either way the braces in the task code balance.
  if (k.slow_process) {
    f_code->print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)){ // enable\n", A, E, D);
  } else {
    f_code->print("if((%s == TRUE) && (%s == TRUE) && (%s == TRUE)) // enable\n", A, E, D);
    f_code->print("{\n");
  }

  k.body(c);

  if (c.slow) {
    const int count = co_device_count[c.port][k.dev];
    // Spreads 750 ms over the port's devices of this kind, at least 50 ms each: 3 devices give 250
    // ms, 20 give 37 and so 50.
    const int pause = count > 0 ? 750 / count : 750;
    c.slow->print("       VLOS_SleepMillisec(%d);\n", pause > 50 ? pause : 50);
  }
  identity_reads(c);
  i.print("     }  // End if(NTW=active and NTW=Enable and %s=Enable)\n", k.block_word);
  f_code->print(k.slow_process ? "} // Image enable CO\n" : "}\n");
  if (c.slow) {
    c.slow->print("     }\n");
    c.slow->print("     else\n");
    c.slow->print("     {\n");
    c.slow->print("       VLOS_SleepMillisec(10);\n");
    c.slow->print("     }\n");
  }
}

}  // namespace

void place_device(device_ctx& c, ust_block* b, ust_block* net) {
  c.b = b;
  c.net = net;
  c.port = b->can_port_index();
  c.L = can_port_letter(c.port);
  const int packed = b->net_table_index();
  // The packed index holds R in bits 0 to 11, T in bits 12 to 23 and S - 1 in bits 24 to 30. For
  // 0x02003005 that gives R 5, T 3 and S 3.
  c.R = packed & 0xFFF;
  c.T = (packed >> 12) & 0xFFF;
  c.S = ((packed >> 24) & 0x7F) + 1;
  // P is the rate group's period in ticks times base_tick, and is added to message ages on every
  // pass.
  c.P = static_cast<int>(rate_group_table[block_rg(b)].period * base_tick);
}

void gen_device(ust_block* b, const device_kind& k) {
  // The parent network is looked up before the listing check so that place_device has a network.
  ust_block* net = find_parent_network(b, {"RPTpdo"});
  refuse_listed_twice(b);
  device_ctx c;
  place_device(c, b, net);
  c.k = &k;
  const bool on_port = c.port >= 0 && c.port < num_can_ports;
  port_processes* pp = on_port ? &processes[c.port][k.dev] : nullptr;

  // The network's set-up writes the node number of every device it lists.
  require_node_id(b);
  // A device counts as disabled only for kinds with constant_disable, and only when the network's
  // or the device's enable field is not enabled.
  const bool disabled = k.constant_disable && (!can_field_enabled(find_block_field(net, "CAN_NTW_EN")) ||
                                               !can_field_enabled(find_block_field(b, k.enable_field)));
  if (!disabled) {
    require_inputs_without_default(b);
    device_code(c, pp);
  }

  // A block outside the CAN ports has no processes to count down or close.
  if (!pp) return;
  int& left = co_devices_left[c.port][k.dev];
  // The count goes down for disabled devices as well, so the last counted device closes the
  // processes. Nothing closes them if none opened, because state stays 0.
  --left;
  if (pp->state == 1 && left == 0) close_processes(k, c.port, *pp);
}

// ---------------------------------------------------------------- receive skeleton

void rx_start_values(device_ctx& c, int m, bool slow_flags) {
  // Rows are taken from R in message order, so R 5 and message 2 give row 6.
  const int row = c.R + m - 1;
  f_init.print("   RxPdoBuffer%c[%d].PdoReceived = FALSE;  // Drive NEW_MSG%d\n", c.L, row, m);
  f_init.print("   %s = 0; // MSG%dODATA\n", c.msg("MSG%dODATA", m), m);
  f_init.print("   %s = 0; // MSG%dDRATE\n", c.msg("MSG%dDRATE", m), m);
  // Only the first message has a timeout flag of its own. Later messages share TEMP_I_FLG, which
  // is set up with MSG_TO2 at message 2 when slow_flags holds.
  if (m == 1) f_init.print("   %s = FALSE; // MSG_TO1\n", c.f("MSG_TO1"));
  if (m == 2 && slow_flags) {
    f_init.print("   %s = 0; // MSG_TO2\n", c.f("MSG_TO2"));
    f_init.print("   %s = 0; // TEMP_I_FLG\n", c.f("TEMP_I_FLG"));
  }
}

void rx_section_start(device_ctx& c, int m) {
  out_file& f = *f_code;
  // In SIMULATE every pass marks the message as received, so the timeout branches never fire.
  if (simulate_mode) f.print("   RxPdoBuffer%c[%d].PdoReceived = TRUE;\n", c.L, c.R + m - 1);
  f.print("\n// TxPD0%d -- Message received from the %s\n", m, c.k->tag);
  f.print("//           This is a message sent from the %s (hence the TxPDO) and\n", c.k->tag);
  f.print("//           received by the controller (this application, hence the Rx buffers)\n");
  f.print("//------------------------------------------------------------------------------\n");
}

void rx_reception_test(device_ctx& c, int m, const std::function<void(out_file&)>& copy_lines) {
  out_file& f = *f_code;
  const int row = c.R + m - 1;
  iomaster_guard_open(f, c.b);
  // Interrupts are held off while the received flag is read and cleared and the bytes are copied.
  // This keeps a frame that arrives in between from being split.
  f.print("   disable(&ps);\n");
  f.print("   if ((%s = RxPdoBuffer%c[%d].PdoReceived) == TRUE) // NEW_MSG%d\n", c.msg("NEW_MSG%d", m), c.L, row, m);
  f.print("   {\n");
  f.print("      RxPdoBuffer%c[%d].PdoReceived = FALSE;\n", c.L, row);
  if (copy_lines) copy_lines(f);
  f.print("   }\n");
  f.print("   restore(ps);\n");
  iomaster_guard_close(f);
}

void rx_new_data_open(device_ctx& c, int m) {
  // This brace is closed by the else of rx_no_data or rx_no_data_own_timeout.
  f_code->print("   if(%s == TRUE){ // if NEW_DATA == TRUE\n", c.msg("NEW_MSG%d", m));
}

void rx_rate_and_age(device_ctx& c, int m) {
  out_file& f = *f_code;
  const char* rate = c.msg("MSG%dDRATE", m);
  const char* age = c.msg("MSG%dODATA", m);
  // A running average that keeps nine tenths of the old rate: an old rate of 100 with age 0 and P
  // 10 gives (900 + 10) / 10 = 91.
  f.print("     %s = REAL_DIV(REAL_ADD(REAL_MUL(%s,%s),(REAL)(%s + %d)),%s); // MSG%dDRATE\n", rate, rate, rcn(9.0), age,
          c.P, rcn(10.0), m);
  // The age goes back to 0 once data has arrived; the two forms differ only in spacing.
  if (m == 1)
    f.print("     %s = 0;     // MSG1ODATA\n", age);
  else
    f.print("     %s = 0; // MSG%dODATA\n", age, m);
}

void rx_new_data_close(device_ctx& c, int m, bool clear_to1) {
  out_file& f = *f_code;
  rx_rate_and_age(c, m);
  if (m == 1) {
    if (clear_to1) f.print("     %s = FALSE; // MSG_TO1\n", c.f("MSG_TO1"));
  } else {
    // Message m clears bit m - 1 of TEMP_I_FLG, so message 3 clears 0x4.
    f.print("     %s &= ~(0x%X); // TEMP_I_FLG (TxPDO%d)\n", c.f("TEMP_I_FLG"), 1u << (m - 1), m);
  }
}

void rx_no_data(device_ctx& c, int m, const std::function<void(out_file&)>& reset_lines) {
  out_file& f = *f_code;
  const char* age = c.msg("MSG%dODATA", m);
  f.print("   } // end of if(NEW_DATA == TRUE)\n");
  f.print("   else\n");
  f.print("   { // NEW_DATA == FALSE\n");
  // Without new data the age grows by the period on each pass.
  f.print("     %s += %d;//MSG%dODATA\n", age, c.P, m);
  if (m == 1) {
    f.print("     if (%s == FALSE)  // MSG_TO1\n", c.f("MSG_TO1"));
    f.print("     {\n");
    f.print("       if (%s >= %s)  // MSG1ODATA >= TIMEOUT1\n", age, c.f("TIMEOUT1"));
    f.print("       {\n");
    f.print("         %s = TRUE;//MSG_TO1\n", c.f("MSG_TO1"));
  } else {
    const unsigned bit = 1u << (m - 1);
    f.print("     if ((%s & 0x%X) != 0x%X)  // TEMP_I_FLG\n", c.f("TEMP_I_FLG"), bit, bit);
    f.print("     {\n");
    f.print("       if (%s >= %s)  // MSG%dODATA >= TIMEOUT2\n", age, c.f("TIMEOUT2"), m);
    f.print("       {\n");
    f.print("         %s |= (0x%X); //TEMP_I_FLG\n", c.f("TEMP_I_FLG"), bit);
  }
  // Reset lines run once, on the pass where the timeout is first reached, because the flag test
  // guards them after that.
  if (reset_lines) reset_lines(f);
  f.print("       }\n");
  f.print("     }\n");
  f.print("   } // end of if(NEW_DATA == FALSE)\n");
}

void rx_no_data_own_timeout(device_ctx& c, int m, const std::function<void(out_file&)>& reset_lines) {
  out_file& f = *f_code;
  // These names work only for messages whose own MSG_TOm and TIMEOUTm fields exist.
  char to[16], limit[16];
  std::snprintf(to, sizeof to, "MSG_TO%d", m);
  std::snprintf(limit, sizeof limit, "TIMEOUT%d", m);
  f.print("   } // end of if(NEW_DATA == TRUE)\n");
  f.print("   else\n");
  f.print("   { // NEW_DATA == FALSE\n");
  f.print("     %s += %d;//MSG%dODATA\n", c.msg("MSG%dODATA", m), c.P, m);
  f.print("     if (%s == FALSE)  // MSG_TO%d\n", c.f(to), m);
  f.print("     {\n");
  f.print("       if (%s >= %s)  // MSG%dODATA >= TIMEOUT%d\n", c.msg("MSG%dODATA", m), c.f(limit), m, m);
  f.print("       {\n");
  f.print("         %s = TRUE;//MSG_TO%d\n", c.f(to), m);
  if (reset_lines) reset_lines(f);
  f.print("       }\n");
  f.print("     }\n");
  f.print("   } // end of if(NEW_DATA == FALSE)\n");
}

void rx_slow_summary(device_ctx& c) {
  out_file& f = *f_code;
  f.print("\n// If bits set in TEMP_I_FLG then at least one of the slow\n");
  f.print("// messages as NOT arrive in TIMEOUT2 time.\n");
  // In SIMULATE only the comment is written and MSG_TO2 is never set.
  if (simulate_mode) return;
  f.print("//--------------------------------------------------------\n");
  // 0x3E covers bits 1 to 5, that is messages 2 to 6; bit 0 is never set by rx_no_data.
  f.print("   if ((%s & 0x3E) != 0)  // TEMP_I_FLG\n", c.f("TEMP_I_FLG"));
  f.print("   {\n");
  f.print("     %s = TRUE; // MSG_TO2\n", c.f("MSG_TO2"));
  f.print("   }\n");
  f.print("   else\n");
  f.print("   {\n");
  f.print("     %s = FALSE; // MSG_TO2\n", c.f("MSG_TO2"));
  f.print("   }\n");
}

// ---------------------------------------------------------------- shared codings

void start_values(device_ctx& c, const std::vector<value_line>& outs) {
  // Real outputs start at the real constant 0 and the others at FALSE.
  for (const value_line& v : outs) {
    if (v.real)
      f_init.print("   %s  = %s;  // %s\n", c.f(v.output), rcn(0.0), v.output);
    else
      f_init.print("   %s  = FALSE;    // %s\n", c.f(v.output), v.output);
  }
}

std::function<void(out_file&)> raw_word_copies(device_ctx& c, int row, const char* word_a, const char* word_b) {
  // The lambda holds c by reference, so it must run while c is still alive, as it does when passed
  // straight to rx_reception_test.
  return [&c, row, word_a, word_b](out_file& f) {
    for (int half = 0; half < 2; ++half) {
      const int o = half * 4;
      // Byte o is the least significant: word_a is built from bytes 3 down to 0 and word_b from
      // bytes 7 down to 4.
      f.print("      %s = (RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 24) | (RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 16) | "
              "(RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 8) | RxPdoBuffer%c[%d].RxPdoBuffer[%d];\n",
              c.f(half ? word_b : word_a), c.L, row, o + 3, c.L, row, o + 2, c.L, row, o + 1, c.L, row, o);
    }
  };
}

void read_status_word(device_ctx& c, int row, int low, const char* internal, bool word16) {
  out_file& f = *f_code;
  iomaster_guard_open(f, c.b);
  f.print("     disable(&ps);\n");
  // A 16-bit word takes byte low + 1 as its high byte.
  if (word16)
    f.print("     tusl1  = (RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 8) | RxPdoBuffer%c[%d].RxPdoBuffer[%d];\n", c.L, row,
            low + 1, c.L, row, low);
  else
    f.print("     tusl1  = RxPdoBuffer%c[%d].RxPdoBuffer[%d];\n", c.L, row, low);
  f.print("     restore(ps);\n");
  f.print("     %s = tusl1;\n", c.f(internal));
  iomaster_guard_else(f);
  // The backup side reads back the saved internal copy, so tusl1 holds the status on both sides of
  // the guard.
  f.print("     tusl1  = %s;\n", c.f(internal));
  iomaster_guard_close(f);
}

void tx_real(out_file& f, device_ctx& c, int row, int first, const char* input) {
  // The real's bit pattern reaches tusl1 through an integer pointer, and then goes out as four
  // bytes, low first.
  f.print("       tr1 = %s;  // get IEEE format %s input value\n", c.f(input), input);
  f.print("       tpti1 = (INTEGER*)&tr1; \n");
  f.print("       tusl1 = *tpti1;\n");
  tx_single_bytes(f, c, row, first);
}

std::vector<identity_value> identity_1018() {
  // Each value owns one nibble of RD_ID_STAT at its shift, and its mask keeps the other three:
  // PRODUCT_ID at shift 8 uses 0x0F0FF.
  return {{"VENDOR_ID", "Vendor value", "0x0FFF", 12},
          {"PRODUCT_ID", "Product code value", "0x0F0FF", 8},
          {"REV_NUM", "Revision number value", "0x0FF0F", 4},
          {"SER_NUM", "Serial number value", "0x0FFF0", 0}};
}

void tx_percent_demand(out_file& f, device_ctx& c, int row) {
  // Demands above 105 clamp to 65535 and those below -4.16 to 0. Otherwise the value is (x +
  // 4.1667) * 600 truncated, so 50 gives 32500.
  f.print("     if (REAL_GTR(tr1,%s))\n", rcn(105.0));
  f.print("        tusl1 = 65535;\n");
  f.print("     else if (REAL_LES(tr1,%s))\n", rcn(-4.16));
  f.print("        tusl1 = 0;\n");
  f.print("     else {\n");
  f.print("        tr2   = %s;  // offset 2500 * (100 / 60000)\n", rcn(4.16666666666666));
  f.print("        tr3   = %s;  // slope  60000 / 100\n", rcn(600.0));
  f.print("        tr4   = REAL_MUL(REAL_ADD(tr1,tr2),tr3);\n");
  f.print("        tusl1 = REAL_TRUNC(tr4);\n");
  f.print("     }\n");
  // Only two bytes are sent, low byte first.
  f.print("     CO%cFifoTx[%d][0] = (tusl1 & 0x0FF);\n", c.L, row);
  f.print("     CO%cFifoTx[%d][1] = ((tusl1 & 0xFF00) >> 8);\n", c.L, row);
}

void tx_sd_command(out_file& f, device_ctx& c, const std::vector<status_bit>& bits) {
  f.print("\n// RxPD01 - Command -- Unsigned Write of 8 bits\n");
  // SD sets bit 0, and each status_bit ORs in its mask when its output is TRUE.
  f.print("     if (%s == TRUE) {  // Set SD boolean\n", c.f("SD"));
  f.print("       tusl1  = 1;\n");
  f.print("     }\n");
  f.print("     else {\n");
  f.print("       tusl1  = 0;\n");
  f.print("     }\n");
  for (const status_bit& b : bits) {
    f.print("     if (%s == TRUE) {  // Set %s boolean\n", c.f(b.output), b.output);
    f.print("       tusl1  |= 0x%X;\n", b.mask);
    f.print("     }\n");
  }
}

void rx_single(out_file& f, device_ctx& c, int row, int first, const char* target) {
  // Four received bytes, low first, form a word whose bit pattern is read back as a REAL.
  f.print("     tusl1  = RxPdoBuffer%c[%d].RxPdoBuffer[%d];\n", c.L, row, first);
  f.print("     tusl1 += (RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 8);\n", c.L, row, first + 1);
  f.print("     tusl1 += (RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 16);\n", c.L, row, first + 2);
  f.print("     tusl1 += (RxPdoBuffer%c[%d].RxPdoBuffer[%d] << 24);\n", c.L, row, first + 3);
  f.print("     tptr1 = (REAL*)&tusl1;\n");
  f.print("     %s = *tptr1;\n", target);
}

void tx_single_bytes(out_file& f, device_ctx& c, int row, int first) {
  // tusl1 must hold the value already; its low byte goes to position first.
  f.print("       CO%cFifoTx[%d][%d] = (tusl1  & 0x000000FF);\n", c.L, row, first);
  f.print("       CO%cFifoTx[%d][%d] = ((tusl1 & 0x0000FF00) >> 8);\n", c.L, row, first + 1);
  f.print("       CO%cFifoTx[%d][%d] = ((tusl1 & 0x00FF0000) >> 16);\n", c.L, row, first + 2);
  f.print("       CO%cFifoTx[%d][%d] = ((tusl1 & 0xFF000000) >> 24);\n", c.L, row, first + 3);
}

void bit_test(out_file& f, const char* mask, const char* value, const char* comment, const char* target) {
  // With value equal to mask, the test holds only when every bit of the mask is set.
  f.print("     if ((tusl1 & %s) == %s) {  // Set %s\n", mask, value, comment);
  f.print("       %s  = TRUE;\n", target);
  f.print("     }\n");
  f.print("     else {\n");
  f.print("       %s  = FALSE;\n", target);
  f.print("     }\n");
}

void status_bit_tests(out_file& f, device_ctx& c, const std::vector<status_bit>& bits) {
  for (const status_bit& s : bits) {
    char mask[16];
    // Masks of 0x100 and above print as four hex digits on both sides. Smaller ones print as
    // "0x08" for the mask and "0x8" for the value.
    std::snprintf(mask, sizeof mask, s.mask >= 0x100 ? "0x%04X" : "0x%02X", s.mask);
    char value[16];
    std::snprintf(value, sizeof value, s.mask >= 0x100 ? "0x%04X" : "0x%X", s.mask);
    bit_test(f, mask, value, (std::string(s.output) + " boolean").c_str(), c.f(s.output));
  }
}

void sim_read_real(device_ctx& c, const char* output) {
  // Each call takes a new read register, so a device with two real outputs uses two slots.
  if (simulate_mode) f_code->print("   %s = VURE_vmeRdReal(0x%8lX);\n", c.f(output), take_sim_read_register(c.b));
}

void reset_device_frame() {
  for (auto& port : processes)
    for (port_processes& pp : port) {
      pp.state = 0;
      // Pieces left open by a run that ended early are closed, so the next run opens fresh ones.
      if (pp.slow.is_open()) close_tmpfile(pp.slow);
      if (pp.ident.is_open()) close_tmpfile(pp.ident);
    }
  listings().counts.clear();
  // Setting built_for back to -1 forces the listing counts to be rebuilt on the first device of
  // the next run.
  listings().built_for = -1;
}
