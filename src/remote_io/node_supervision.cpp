// The last two run-time sections of a remote I/O node: the supervision of
// its received messages per port (age, data rate, slip count, alarms and
// faults) with its diagnostic and temperature requests, and the merged
// outputs, ACTIVE, the identity and chassis checks and the start-up
// sequencing, or in a simulation build the reads of its status registers.
#include "remote_io/node_supervision.h"

#include <string>
#include <vector>

#include "can/can_network_blocks.h"
#include "canopen/canopen.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"
#include "remote_io/node_frame.h"
#include "remote_io/node_sim.h"
#include "remote_io/remote_io.h"

namespace {

// Gives the text that rclookup finds for the real constant x, for use straight away as a print
// argument.
const char* rc(double x) { return rclookup(x).c_str(); }

// The supervision of one model: its messages with their head lines, and
// the spacing and comment differences between the models.
struct sup_message {
  int m;              // message number: NEW_MSGmp, MSGmDRATEp, slip counter _m_p
  int col;            // real-time column of Node_Msg_Info[0]
  int index;          // CANopen index of Node_Msg_Info
  // Each head is a printf format with one %s, which port_block fills with the port's NEW_MSG
  // field; for example, message 2 on port 1 fills it with NEW_MSG21.
  const char* head1;  // head line on port 1 and port 2
  const char* head2;
};

// The two heads differ only in the trailing comment they put into the generated code.
const char* const plain_head = "   if (%s == TRUE)\n";
const char* const new_message_head = "   if (%s == TRUE) //new message\n";

// Holds what differs between the five models' supervision code: which messages are checked, the
// CANopen time-out margin, the else line after port 1, and the port values that count as port 1.
struct sup_model {
  std::vector<sup_message> messages;
  bool co_margin = false;        // CANopen time-out after the scan period plus 100 ms
  // The else text written after port 1's new-message branch; port 2 always gets the plain one, and
  // only the BO table changes it, by adding a trailing blank.
  const char* port1_else = "   else\n";
  bool port1_0x10 = true;        // the port-1 fault test counts port value 0x10
};

// The tables are built once, on first use. RTD and TC check data messages 2 and 3 in real-time
// columns 0 and 1 and CANopen indexes 1 and 2. BI and BO check only message 1. Of the five models,
// RTD alone adds the 100 ms CANopen margin, and TC alone leaves 0x10 out of the port-1 fault test.
const sup_model& supervision_of(node_model_id id) {
  static const sup_model rtd{{{2, 0, 1, "   if (%s == TRUE)   //NEW_MSG21\n", "   if (%s == TRUE)   //NEW_MSG22\n"},
                              {3, 1, 2, plain_head, plain_head}},
                             true};
  static const sup_model tc{{{2, 0, 1, "   if (%s == TRUE)   //NEW_MSG21\n", plain_head}, {3, 1, 2, plain_head, plain_head}},
                            false, "   else\n", false};
  // AIO message 1 sits in real-time column 2 and CANopen index 0, after messages 2 and 3, which
  // take columns 0 and 1.
  static const sup_model aio{{{1, 2, 0, new_message_head, plain_head},
                              {2, 0, 1, plain_head, plain_head},
                              {3, 1, 2, plain_head, plain_head}}};
  static const sup_model bi{{{1, 0, 0, new_message_head, plain_head}}};
  static const sup_model bo{{{1, 0, 0, plain_head, plain_head}}, false, "   else \n"};
  switch (id) {
    case node_model_id::tc: return tc;
    case node_model_id::aio: return aio;
    case node_model_id::bi: return bi;
    case node_model_id::bo: return bo;
    // Any id other than the four listed, RTD included, takes the RTD table.
    default: return rtd;
  }
}

// The merged-output number of a message: RTD and TC number their data
// messages 2 and 3 and merge them into outputs 1 and 2.
int merged_number(const node_ctx& c, int m) {
  // For example, RTD message 3 feeds MSG_2_RATE and LAST_MSG_2, while AIO message 3 stays
  // MSG_3_RATE.
  return c.model->id == node_model_id::rtd || c.model->id == node_model_id::tc ? m - 1 : m;
}

std::string num(int n) { return std::to_string(n); }

// ------------------------------------------------------------------ section 9

// The request condition of the diagnostics and the temperature: the node
// configured, no request of the kind under way, no configuration or
// identity fault. The thermocouple node also waits for its cold junction.
void request_condition(node_ctx& c, out_file& s, const char* indent) {
  // Writes only the if header; the caller writes the braces and the body. The TC form also holds
  // off while a cold-junction read is under way.
  const char* cn = c.cn();
  if (c.model->id == node_model_id::tc)
    s.print("%sif ((((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE) && "
            "(*CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_NODE_DIAG) && (*CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_NODE_CJ) && "
            "(*CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_NODE_TEMP) && (%s == FALSE) && (%s == FALSE))\n",
            indent, cn, cn, cn, cn, c.f("CFG_FAULT"), c.f("ID_FAULT"));
  else
    s.print("%sif ((((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE) && "
            "(*CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_NODE_DIAG) && (*CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_NODE_TEMP) && "
            "(%s == FALSE) && (%s == FALSE))\n",
            indent, cn, cn, cn, c.f("CFG_FAULT"), c.f("ID_FAULT"));
}

void diag_completion(node_ctx& c, out_file& s) {
  // Once the diagnostic read finishes, its timer goes back to 0 and the SDO state to IDLE, so the
  // request condition can hold again.
  s.print("      if (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_NODE_DIAG_COMPLETE)\n", c.cn());
  s.print("      {\n");
  s.print("         %s = 0;\n", c.f("DIAG_TIMER"));
  s.print("         *CO_J_PLUS_%s.Current_SDO_ = CO_J_PLUS_IDLE;\n", c.cn());
  s.print("      }\n");
}

// Counts the request timer while no other request runs and asks for the
// request state once it reaches a second.
void timed_request(node_ctx& c, out_file& s, const char* in, const char* timer, const char* state) {
  // The timer grows by one scan period each cycle while the condition holds; with rg_ms 100 it
  // reaches 1000 after 10 cycles. Once the state is set, the condition excludes that state, so the
  // timer stops until the completion block clears it.
  request_condition(c, s, in);
  s.print("%s{\n", in);
  s.print("%s   %s += %d;\n", in, c.f(timer), c.rg_ms);
  s.print("%s   if (%s >= %d)\n", in, c.f(timer), 1000);
  s.print("%s   {\n", in);
  s.print("%s      *CO_J_PLUS_%s.Current_SDO_ = %s;\n", in, c.cn(), state);
  s.print("%s   }\n", in);
  s.print("%s}\n", in);
}

// The six-blank indent puts the diagnostic request directly inside the comm-fault block that
// requests() opens.
void diag_request(node_ctx& c, out_file& s) { timed_request(c, s, "      ", "DIAG_TIMER", "CO_J_PLUS_NODE_DIAG"); }

void diag_flags(node_ctx& c, out_file& s) {
  // These flags are rewritten every cycle from the last Node_Diag_ byte, whether or not a
  // diagnostic read has just finished.
  s.print("      %s = ((*(uint8*)CO_J_PLUS_%s.Node_Diag_)  & 0x1) ? TRUE : FALSE;\n", c.f("NODE_FLT"), c.cn());
  s.print("      %s = ((*(uint8*)CO_J_PLUS_%s.Node_Diag_)  & 0x8) ? TRUE : FALSE;\n", c.f("NODE_T_ALM"), c.cn());
}

void temp_completion(node_ctx& c, out_file& s) {
  s.print("      if (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_NODE_TEMP_COMPLETE)\n", c.cn());
  s.print("      {\n");
  s.print("         %s = 0;\n", c.f("N_T_TIMER"));
  s.print("         *CO_J_PLUS_%s.Current_SDO_ = CO_J_PLUS_IDLE;\n", c.cn());
  // NODE_TEMP is the raw byte minus 40; a byte of 65 gives 25.
  s.print("         ti1 = (*(uint8*)CO_J_PLUS_%s.Node_Temp_);\n", c.cn());
  s.print("         %s = ti1 - 40;\n", c.f("NODE_TEMP"));
  s.print("      }\n");
}

void temp_request(node_ctx& c, out_file& s) {
  // The temperature is only requested while NODE_T_EN is TRUE, so its timed request sits one level
  // deeper.
  s.print("      if (%s == TRUE)\n", c.f("NODE_T_EN"));
  s.print("      {\n");
  timed_request(c, s, "         ", "N_T_TIMER", "CO_J_PLUS_NODE_TEMP");
  s.print("      }\n");
}

// The thermocouple node's cold-junction cycle: one channel's cold junction
// read every second, channels 1 to 8 in turn.
void cold_junction(node_ctx& c, out_file& s) {
  const char* cn = c.cn();
  // When a cold-junction read finishes, the case for the current Chan_Count_ stores that channel's
  // value, and the count then moves on by one.
  s.print("      if (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_NODE_CJ_COMPLETE)\n", cn);
  s.print("      {\n");
  s.print("         %s = 0;\n", c.f("CJ_TIMER"));
  s.print("         *CO_J_PLUS_%s.Current_SDO_ = CO_J_PLUS_IDLE;\n", cn);
  s.print("         switch(*CO_J_PLUS_%s.Chan_Count_)\n", cn);
  s.print("         {\n");
  for (int n = 1; n <= 8; ++n) {
    s.print("         case %d:\n", n);
    // A pin with no channel block connected gets a case that does nothing but break.
    if (ust_block* ch = node_channel(c.node, *c.model, n)) {
      const std::string sel = fv(ch, "CJ_SELECT"), units = fv(ch, "UNITS");
      // ON_DEVICE scales the raw reading by 1/128 (raw 3200 gives 25.0), and REMOTE copies
      // REMOTE_CJ. Any other selection writes no assignment, but the Fahrenheit step below still
      // applies.
      if (sel == "\"ON_DEVICE\"")
        s.print("            %s = REAL_DIV(REAL_FLOAT(%s), %s);\n", fv(ch, "JV_CJ"), fv(ch, "CJ_RAW"), rc(128.0));
      else if (sel == "\"REMOTE\"")
        s.print("            %s = %s;\n", fv(ch, "JV_CJ"), fv(ch, "REMOTE_CJ"));
      // The Fahrenheit conversion runs after the selection: JV_CJ = 32 + 1.8 * JV_CJ, so 25
      // becomes 77.
      if (units == "\"f\"" || units == "\"F\"") {
        s.print("            %s = REAL_ADD(%s,", fv(ch, "JV_CJ"), rc(32.0));
        s.print("            REAL_MUL(%s,%s));\n", fv(ch, "JV_CJ"), rc(1.8));
      }
    }
    s.print("         break;\n");
  }
  s.print("         default:\n");
  s.print("         break;\n");
  s.print("         }\n");
  s.print("         (*CO_J_PLUS_%s.Chan_Count_)++;\n", cn);
  s.print("      }\n");
  s.print("      if (%s == TRUE)\n", c.f("ACTIVE"));
  s.print("      {\n");
  // The start test matches the TC request condition, but it sits under ACTIVE and has its own
  // indent.
  s.print("         if ((((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE) && "
          "(*CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_NODE_CJ) && (*CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_NODE_DIAG) && "
          "(*CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_NODE_TEMP) && (%s == FALSE) && (%s == FALSE))\n",
          cn, cn, cn, cn, c.f("CFG_FAULT"), c.f("ID_FAULT"));
  s.print("         {\n");
  s.print("            %s += %d;\n", c.f("CJ_TIMER"), c.rg_ms);
  s.print("            if (%s >= %d)\n", c.f("CJ_TIMER"), 1000);
  s.print("            {\n");
  // The wrap is checked only when the next read starts, so after channel 8 the count reads 9 and
  // is reset to 1 before the SDO is asked for.
  s.print("               if (*CO_J_PLUS_%s.Chan_Count_ > 8)\n", cn);
  s.print("               {\n");
  s.print("                  *CO_J_PLUS_%s.Chan_Count_ = 1;\n", cn);
  s.print("               }\n");
  s.print("               *CO_J_PLUS_%s.Current_SDO_ = CO_J_PLUS_NODE_CJ;\n", cn);
  s.print("            }\n");
  s.print("         }\n");
  s.print("      }\n");
}

void requests(node_ctx& c, out_file& s) {
  // With two ports, the requests run while at least one port is free of a comm fault; with one
  // port, only while COMM_FLT_1 is FALSE.
  if (c.two_ports)
    s.print("   if ((%s == FALSE) || (%s == FALSE)) //comm flt\n", c.f("COMM_FLT_1"), c.f("COMM_FLT_2"));
  else
    s.print("   if (%s == FALSE) //comm flt \n", c.f("COMM_FLT_1"));
  s.print("   {\n");
  if (c.model->id == node_model_id::tc) {
    // The temperature request is written before the diagnostic one, so a
    // temperature request due in the same cycle wins.
    diag_completion(c, s);
    diag_flags(c, s);
    temp_completion(c, s);
    temp_request(c, s);
    diag_request(c, s);
    cold_junction(c, s);
  } else {
    // For the other models, the diagnostic request comes right after its completion block and
    // before the flags are read.
    diag_completion(c, s);
    diag_request(c, s);
    diag_flags(c, s);
    temp_completion(c, s);
    temp_request(c, s);
  }
  s.print("   }\n");
}

// On a new message, the slip count drops by one, never below 0, and the data rate becomes (9*DRATE
// + ODATA + rg_ms)/10. For example, DRATE 100, ODATA 200 and rg_ms 10 give (900+210)/10 = 111. The
// age and the timer are then cleared. Without a new message, the age grows and the time-out timer
// counts toward slips and the alarm.
void port_block(node_ctx& c, out_file& s, const sup_model& sm, const sup_message& msg, int p) {
  const char* cn = c.cn();
  const int m = msg.m;
  const std::string odata = "MSG" + num(m) + "ODATA" + num(p), drate = "MSG" + num(m) + "DRATE" + num(p);
  // The time-out timer field is MSG<m>_O_<p>_T; it is cleared by a new message, by a slip, and
  // whenever the port is not being checked.
  const char* timer = c.mf("MSG", m, "_O_", p, "_T");
  s.print(p == 1 ? msg.head1 : msg.head2, c.mf("NEW_MSG", m, "", p));
  s.print("   {\n");
  s.print("      %s = FALSE;\n", c.mf("NEW_MSG", m, "", p));
  s.print("      if (CoJPlusPDOSlipCount%s_%d_%d > 0)\n", cn, m, p);
  s.print("      {\n");
  s.print("         CoJPlusPDOSlipCount%s_%d_%d--;\n", cn, m, p);
  s.print("      }\n");
  // Both the rate update and the ageing stop once ODATA reaches MAXINT, so the age cannot overflow
  // and the rate freezes.
  s.print("      if (%s < MAXINT)\n", c.f(odata));
  s.print("      {\n");
  s.print("         %s = REAL_DIV(REAL_ADD(REAL_MUL(%s,%s),(REAL)(%s + %d)),%s); // %s\n", c.f(drate), c.f(drate),
          rc(9.0), c.f(odata), c.rg_ms, rc(10.0), drate.c_str());
  s.print("      }\n");
  s.print("      %s = 0;     // %s\n", c.f(odata), odata.c_str());
  s.print("      %s = 0;     \n", timer);
  s.print("   }\n");
  s.print("%s", p == 1 ? sm.port1_else : "   else\n");
  s.print("   {\n");
  s.print("      if (%s < MAXINT)\n", c.f(odata));
  s.print("      {\n");
  s.print("         %s += %d;//%s\n", c.f(odata), c.rg_ms, odata.c_str());
  s.print("      }\n");
  // Missed messages are counted only while the node is enabled, this port has no alarm yet and
  // there is no configuration fault.
  s.print("      if ((%s == TRUE) && (%s == FALSE) && (%s == FALSE))\n", c.f("ENABLED_OK"), c.f("COMM_ALM_" + num(p)),
          c.f("CFG_FAULT"));
  s.print("      {\n");
  s.print("         %s += %d;\n", timer, c.rg_ms);
  // Real-time networks compare against the period held in column col of Node_Msg_Info[0]. CANopen
  // reads the period at index and clamps it to 100..1000 ms, so 50 becomes 100 and 2000 becomes
  // 1000.
  if (c.real_time()) {
    s.print("         if (%s >= CO_J_PLUS_%s_Node_Msg_Info[0][%d])\n", timer, cn, msg.col);
  } else {
    s.print("         ti1 = *CO_J_PLUS_%s_Node_Msg_Info[%d];\n", cn, msg.index);
    s.print("         if (ti1 > 1000) ti1 = 1000;\n");
    s.print("         else if (ti1 < 100) ti1 = 100;\n");
    // With the RTD margin, a period of 500 slips only once the timer passes 600; the m==3, p==1
    // line differs from the other only in spacing.
    if (!sm.co_margin)
      s.print("         if (%s > ti1)\n", timer);
    else if (m == 3 && p == 1)
      s.print("         if (%s > (ti1+ %d))\n", timer, 100);
    else
      s.print("         if (%s > (ti1 + %d))\n", timer, 100);
  }
  s.print("         {\n");
  // Each timed-out period adds PDO_SLIP_INCREMENT, and each message received takes one away, so
  // the alarm is raised only when periods are missed faster than messages arrive.
  s.print("            CoJPlusPDOSlipCount%s_%d_%d+=PDO_SLIP_INCREMENT;\n", cn, m, p);
  s.print("            %s = 0;\n", timer);
  s.print("         }\n");
  s.print("         if (CoJPlusPDOSlipCount%s_%d_%d > MSG_SLIP_THRESH)\n", cn, m, p);
  s.print("         {\n");
  s.print("            %s = TRUE;\n", c.f("COMM_ALM_" + num(p)));
  s.print("         }\n");
  s.print("      }\n");
  s.print("      else\n");
  s.print("      {\n");
  // While the port is not checked, the slip count and the timer restart from 0, so old slips do
  // not carry over.
  s.print("         CoJPlusPDOSlipCount%s_%d_%d=0;\n", cn, m, p);
  s.print("         %s = 0;\n", timer);
  s.print("      }\n");
  s.print("   }\n");
}

// Keeps the low 12 bits of the node's network table index as its first receive-buffer row; 0x1234
// gives 0x234.
int rx_base(const node_ctx& c) { return c.node->net_table_index() & 0xFFF; }

void messages(node_ctx& c, out_file& s, const sup_model& sm) {
  const char* type = c.model->type;
  for (const sup_message& msg : sm.messages) {
    // A message whose period is 0 gets no supervision code at all, on either port.
    if (c.period[msg.m] == 0) continue;
    // A simulated node presents new data in every cycle.
    if (simulate_mode && c.model->id == node_model_id::bo)
      s.print("   RxPdoBuffer%c[%d].PdoReceived = TRUE;\n", c.p1, rx_base(c));
    // The TC simulation marks only the row after the base, and only before message 2; the BO marks
    // the base row.
    if (simulate_mode && c.model->id == node_model_id::tc && msg.m == 2)
      s.print("   RxPdoBuffer%c[%d].PdoReceived = TRUE;\n", c.p1, rx_base(c) + 1);
    s.print("\n// RxPD0%d -- Message received from the %s\n", msg.m, type);
    s.print("//           This is a message sent from the %s (hence the RxPDO) and\n", type);
    s.print("//           received by the controller (this application, hence the Rx buffers)\n");
    s.print("//------------------------------------------------------------------------------\n");
    port_block(c, s, sm, msg, 1);
    // The second port's block is written only for two-port nodes, and it uses the same counters
    // with port number 2.
    if (c.two_ports) port_block(c, s, sm, msg, 2);
  }
}

// Writes the two bodies of an if/else whose head the caller has already printed: the first field
// is set TRUE in the if, the second in the else.
void fault_branch(out_file& s, const char* first, const char* second) {
  s.print("         {\n");
  s.print("            %s = TRUE;\n", first);
  s.print("         }\n");
  s.print("         else\n");
  s.print("         {\n");
  s.print("            %s = TRUE;\n", second);
  s.print("         }\n");
}

// Faults are raised only after configuration and while no serial-number read is under way. A port
// alarm becomes a fault on that port when This_Port_ is one of the listed values, and on the other
// port otherwise.
void comm_faults(node_ctx& c, out_file& s, const sup_model& sm) {
  const char* cn = c.cn();
  s.print("   if ((((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE) && "
          "(*(uint8*)CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_SERIAL_NUM) && "
          "(*(uint8*)CO_J_PLUS_%s.Current_SDO_ != CO_J_PLUS_SERIAL_NUM_COMPLETE))\n",
          cn, cn, cn);
  s.print("   {\n");
  s.print("      if (%s == TRUE)\n", c.f("COMM_ALM_1"));
  s.print("      {\n");
  if (sm.port1_0x10)
    s.print("         if (((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x11) || ((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x22) || "
            "((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x10) || ((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x00))\n",
            cn, cn, cn, cn);
  else
    s.print("         if (((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x11) || ((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x22) || "
            "((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x00))\n",
            cn, cn, cn);
  // For example, a port-1 alarm with This_Port_ 0x20 falls into the else branch and sets
  // COMM_FLT_2.
  fault_branch(s, c.f("COMM_FLT_1"), c.f("COMM_FLT_2"));
  s.print("      }\n");
  if (c.two_ports) {
    s.print("      if (%s == TRUE)\n", c.f("COMM_ALM_2"));
    s.print("      {\n");
    s.print("         if (((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x11) || ((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x22) || "
            "((*(uint8*)CO_J_PLUS_%s.This_Port_) == 0x00))\n",
            cn, cn, cn);
    fault_branch(s, c.f("COMM_FLT_2"), c.f("COMM_FLT_1"));
    s.print("      }\n");
  }
  s.print("   }\n");
}

// DBS_M<k> numbers the messages by their place in the table, not by m: RTD message 3 goes to
// DBS_M2_P1. Port 2 rows are written only for two-port nodes.
void debug_outputs(node_ctx& c, out_file& s, const sup_model& sm) {
  const int ports = c.two_ports ? 2 : 1;
  for (int p = 1; p <= ports; ++p) {
    int k = 1;
    for (const sup_message& msg : sm.messages)
      s.print("         %s = CoJPlusPDOSlipCount%s_%d_%d;\n", c.f("DBS_M" + num(k++) + "_P" + num(p)), c.cn(), msg.m, p);
  }
}

// ------------------------------------------------------------------ section 10

void rate_substitution(node_ctx& c, const sup_model& sm) {
  // Both ports are written, even for one-port nodes. An alarmed port's rate becomes the other
  // port's plus 100, so the min in merged_outputs picks the healthy one: DRATE2 = 50 makes DRATE1
  // = 150, and the merged rate is 50.
  out_file& f = *f_code;
  for (int p = 1; p <= 2; ++p) {
    const int other = 3 - p;
    f.print("         if (%s == TRUE)\n", c.f("COMM_ALM_" + num(p)));
    f.print("         {\n");
    for (const sup_message& msg : sm.messages)
      f.print("            %s = REAL_ADD(%s, %s);\n", c.mf("MSG", msg.m, "DRATE", p), c.mf("MSG", msg.m, "DRATE", other),
              rc(100.0));
    f.print("         }\n");
  }
}

// The merged rate and age are the smaller of the two ports' values, per message, under the merged
// numbering.
void merged_outputs(node_ctx& c, const sup_model& sm) {
  out_file& f = *f_code;
  for (const sup_message& msg : sm.messages)
    f.print("   %s = min(%s, %s);\n", c.f("MSG_" + num(merged_number(c, msg.m)) + "_RATE"), c.mf("MSG", msg.m, "DRATE", 1),
            c.mf("MSG", msg.m, "DRATE", 2));
  for (const sup_message& msg : sm.messages)
    f.print("   %s = min(%s, %s);\n", c.f("LAST_MSG_" + num(merged_number(c, msg.m))), c.mf("MSG", msg.m, "ODATA", 1),
            c.mf("MSG", msg.m, "ODATA", 2));
}

// Writes only the opening of an if condition ending in &&; the caller completes it with the enable
// and age test.
void alarm_prefix(node_ctx& c, bool two_ports) {
  if (two_ports)
    f_code->print("   if (((%s == FALSE) || (%s == FALSE)) &&", c.f("COMM_ALM_1"), c.f("COMM_ALM_2"));
  else
    f_code->print("   if ((%s == FALSE) &&", c.f("COMM_ALM_1"));
}

// Assumes the condition is followed by a single-statement TRUE branch and then the FALSE branch.
void active_tail(node_ctx& c) {
  f_code->print("      %s = TRUE;\n", c.f("ACTIVE"));
  f_code->print("   else\n");
  f_code->print("      %s = FALSE;\n", c.f("ACTIVE"));
}

// The shortest of the periods that are not 0, or 0.
int shortest(std::initializer_list<int> periods) {
  // {0, 40} gives 40; {0, 0} gives 0.
  int best = 0;
  for (int p : periods)
    if (p != 0 && (best == 0 || p < best)) best = p;
  return best;
}

// RTD and TC: two data messages, the fastest decides.
void active_two_messages(node_ctx& c) {
  out_file& f = *f_code;
  const int p2 = c.period[2], p3 = c.period[3];
  if (c.real_time()) {
    if (p2 == 0 && p3 == 0) {
      // The TC and RTD lines differ only in indentation.
      f.print(c.model->id == node_model_id::tc ? "   %s = FALSE;\n" : "      %s = FALSE;\n", c.f("ACTIVE"));
      return;
    }
    alarm_prefix(c, c.two_ports);
    // The age limit is three times the faster period, with message 2 winning ties. For p2 = 20 and
    // p3 = 100, LAST_MSG_1 must stay under 60.
    if (p2 == shortest({p2, p3}))
      f.print(" (%s == TRUE) && (%s < %d))//ACTIVE\n", c.f("ENABLED_OK"), c.f("LAST_MSG_1"), 3 * p2);
    else
      f.print(" (%s == TRUE) && (%s < %d))\n", c.f("ENABLED_OK"), c.f("LAST_MSG_2"), 3 * p3);
    active_tail(c);
    return;
  }
  if (p2 == 0 && p3 == 0) {
    // With no message configured, ti1 is still set to 1000 before ACTIVE is cleared.
    f.print("   ti1 = 1000;\n");
    f.print("   %s = FALSE;\n", c.f("ACTIVE"));
    return;
  }
  // CANopen takes three times the configured period from Node_Msg_Info at index 1 whenever message
  // 2 has a period, otherwise at index 2; unlike real-time networks, it does not pick the faster
  // message.
  f.print("   ti1 = *CO_J_PLUS_%s_Node_Msg_Info[%d] * 3;\n", c.cn(), p2 ? 1 : 2);
  alarm_prefix(c, c.two_ports);
  f.print(" (%s == TRUE) && (%s < ti1))//ACTIVE\n", c.f("ENABLED_OK"), c.f(p2 ? "LAST_MSG_1" : "LAST_MSG_2"));
  active_tail(c);
}

void active_bi(node_ctx& c) {
  out_file& f = *f_code;
  const int p1 = c.period[1];
  if (c.real_time()) {
    if (p1 == 0) {
      f.print("      %s = FALSE;\n", c.f("ACTIVE"));
      return;
    }
    alarm_prefix(c, c.two_ports);
    // The BI node has a single message, so its age must stay under three of its periods; with p1 =
    // 50 the limit is 150.
    f.print(" (%s == TRUE) && (%s < %d))//ACTIVE\n", c.f("ENABLED_OK"), c.f("LAST_MSG_1"), 3 * p1);
    active_tail(c);
    return;
  }
  if (p1 == 0) {
    f.print("   ti1 = 1000;\n");
    f.print("   %s = FALSE;\n", c.f("ACTIVE"));
    return;
  }
  f.print("   ti1 = *CO_J_PLUS_%s_Node_Msg_Info[%d] * 3;\n", c.cn(), 0);
  alarm_prefix(c, c.two_ports);
  f.print(" (%s == TRUE) && (%s < ti1))//ACTIVE\n", c.f("ENABLED_OK"), c.f("LAST_MSG_1"));
  active_tail(c);
}

// The binary output node: the read-back message decides; while the node is
// not active its read-back word reads all ones.
void active_bo(node_ctx& c) {
  out_file& f = *f_code;
  const bool readback = is_true_text(c.f("RDBK_EN"));
  if (c.real_time()) {
    // The node stays inactive only when it has neither an output period nor a receive period;
    // otherwise the read-back age decides.
    if (c.out_period == 0 && c.period[1] == 0) {
      f.print("   %s = FALSE;\n", c.f("ACTIVE"));
      return;
    }
    alarm_prefix(c, c.two_ports);
    f.print(" (%s == TRUE) && (%s < %d))//ACTIVE\n", c.f("ENABLED_OK"), c.f("LAST_MSG_1"), 3 * c.period[1]);
    f.print("    {\n");
    f.print("      %s = TRUE;\n", c.f("ACTIVE"));
    f.print("    }\n");
    f.print("   else\n");
    f.print("    {\n");
    f.print("      %s = 0xFFFF;\n", c.f("T_DATA_1"));
    f.print("      %s = FALSE;\n", c.f("ACTIVE"));
    f.print("    }\n");
    return;
  }
  // Without read-back, ACTIVE follows the port alarms and the enable alone, since no received
  // message can be aged.
  if (c.out_period == 0 && !readback) {
    f.print("   ti1 = 1000;\n");
    f.print("   %s = FALSE;\n", c.f("ACTIVE"));
    return;
  }
  f.print("   ti1 = *CO_J_PLUS_%s_Node_Msg_Info[%d] * 3;\n", c.cn(), 0);
  alarm_prefix(c, c.two_ports);
  if (readback)
    f.print(" (%s == TRUE) && (%s < ti1))//ACTIVE\n", c.f("ENABLED_OK"), c.f("LAST_MSG_1"));
  else
    f.print(" (%s == TRUE))//ACTIVE\n", c.f("ENABLED_OK"));
  f.print("      %s = TRUE;\n", c.f("ACTIVE"));
  f.print("   else\n");
  f.print("   {\n");
  f.print("      %s = 0xFFFF;\n", c.f("T_DATA_1"));
  f.print("      %s = FALSE;\n", c.f("ACTIVE"));
  f.print("   }\n");
}

// The analog I/O node: the fastest received message decides, message 1
// before 2 before 3 on equal periods; outputs alone need only the enable.
void active_aio(node_ctx& c) {
  out_file& f = *f_code;
  const int p1 = c.period[1], p2 = c.period[2], p3 = c.period[3];
  if (c.real_time()) {
    if (p1 == 0 && p2 == 0 && p3 == 0 && c.out_period == 0) {
      f.print("      %s = FALSE;\n", c.f("ACTIVE"));
      return;
    }
    alarm_prefix(c, c.two_ports);
    // The fastest received message sets the limit, and earlier messages win ties: p1 = 50, p2 = 20
    // and p3 = 20 give LAST_MSG_2 < 60. With only an output period, the enable alone decides.
    const int fastest = shortest({p1, p2, p3});
    if (fastest != 0 && p1 == fastest)
      f.print(" (%s == TRUE) && (%s < %d))\n", c.f("ENABLED_OK"), c.f("LAST_MSG_1"), 3 * p1);
    else if (fastest != 0 && p2 == fastest)
      f.print(" (%s == TRUE) && (%s < %d))\n", c.f("ENABLED_OK"), c.f("LAST_MSG_2"), 3 * p2);
    else if (fastest != 0 && p3 == fastest)
      f.print(" (%s == TRUE) && (%s < %d))\n", c.f("ENABLED_OK"), c.f("LAST_MSG_3"), 3 * p3);
    else
      f.print(" (%s == TRUE))\n", c.f("ENABLED_OK"));
    active_tail(c);
    return;
  }
  if (p1 == 0 && p2 == 0 && p3 == 0 && c.out_period == 0) {
    f.print("   ti1 = 1000;\n");
    f.print("   %s = FALSE;\n", c.f("ACTIVE"));
    return;
  }
  struct pick {
    int period, index;
    const char* last;
  };
  // CANopen takes the first configured message in the order 2, 3, 1, not the fastest: p1 = 10, p2
  // = 0, p3 = 40 picks index 2 and LAST_MSG_3. Here only COMM_ALM_1 is tested.
  const pick order[] = {{p2, 1, "LAST_MSG_2"}, {p3, 2, "LAST_MSG_3"}, {p1, 0, "LAST_MSG_1"}};
  const pick* chosen = nullptr;
  for (const pick& k : order)
    if (k.period && !chosen) chosen = &k;
  if (chosen) {
    f.print("   ti1 = *CO_J_PLUS_%s_Node_Msg_Info[%d] * 3;\n", c.cn(), chosen->index);
    f.print("   if ((%s == FALSE) &&", c.f("COMM_ALM_1"));
    f.print(" (%s == TRUE) && (%s < ti1))\n", c.f("ENABLED_OK"), c.f(chosen->last));
  } else {
    f.print("   if ((%s == FALSE) &&", c.f("COMM_ALM_1"));
    f.print(" (%s == TRUE))\n", c.f("ENABLED_OK"));
  }
  active_tail(c);
}

// RTD, TC and any other id share the two-message rule.
void active(node_ctx& c) {
  switch (c.model->id) {
    case node_model_id::bi: active_bi(c); break;
    case node_model_id::bo: active_bo(c); break;
    case node_model_id::aio: active_aio(c); break;
    default: active_two_messages(c); break;
  }
}

// A boot-up seen through port p after configuration: the serial number is
// read again through that port.
void identity_port(node_ctx& c, int p) {
  out_file& f = *f_code;
  const char* cn = c.cn();
  const int s = p == 1 ? c.s1 : c.s2;
  const char l = p == 1 ? c.p1 : c.p2;
  const char* mine = c.f("COMM_ALM_" + num(p));
  const char* other = c.f("COMM_ALM_" + num(3 - p));
  // A non-zero InitFlag after configuration means the node booted again through this port. When
  // the SDO channel is idle, the other port is marked alarmed and this one clear, so the
  // serial-number read goes through this port.
  f.print("      if (NmtErrCntrlSt%d%c.InitFlag != 0)\n", s, l);
  f.print("      {\n");
  f.print("         if (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_IDLE)\n", cn);
  f.print("         {\n");
  f.print("            %s = TRUE;\n", other);
  f.print("            %s = FALSE;\n", mine);
  f.print("            *CO_J_PLUS_%s.Current_SDO_ = CO_J_PLUS_SERIAL_NUM;\n", cn);
  f.print("         }\n");
  f.print("         if (*(uint8*)CO_J_PLUS_%s.Current_SDO_  == CO_J_PLUS_SERIAL_NUM_COMPLETE)\n", cn);
  f.print("         {\n");
  f.print("            *CO_J_PLUS_%s.Current_SDO_ = CO_J_PLUS_IDLE;\n", cn);
  f.print("            %s = FALSE;\n", other);
  // A changed serial number, or more than one response, sets ID_FAULT; the flags are cleared
  // either way, so each boot-up is checked once.
  f.print("            if ((%s != %s_Serial_Num_Tmp) || (NmtErrCntrlSt%d%c.ReceiveFlag > 1))\n", c.f("SERIAL_NUM"), cn, s,
          l);
  f.print("            {\n");
  f.print("               %s = TRUE;\n", c.f("ID_FAULT"));
  f.print("            }\n");
  f.print("            NmtErrCntrlSt%d%c.InitFlag = 0;\n", s, l);
  f.print("            NmtErrCntrlSt%d%c.ReceiveFlag = 0;\n", s, l);
  f.print("         }\n");
  f.print("      }\n");
}

void identity_check(node_ctx& c) {
  out_file& f = *f_code;
  f.print("   if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE)\n", c.cn());
  f.print("   {\n");
  if (c.two_ports) {
    identity_port(c, 1);
    identity_port(c, 2);
  } else {
    // With one port, any boot-up after configuration is an identity fault straight away, and
    // nothing clears the InitFlag here.
    f.print("      if (NmtErrCntrlSt%d%c.InitFlag != 0)\n", c.s1, c.p1);
    f.print("      {\n");
    f.print("         //ID fault = TRUE\n");
    f.print("         %s = TRUE;\n", c.f("ID_FAULT"));
    f.print("      }\n");
  }
  f.print("   }\n");
}

void chassis_check(node_ctx& c) {
  const int chassis = c.node->chassis_number();
  // Simulation builds and nodes with chassis number 0 get no chassis test.
  if (simulate_mode || chassis == 0) return;
  out_file& f = *f_code;
  f.print("   if (((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete == TRUE)\n", c.cn());
  f.print("   {\n");
  f.print("      if (RmtChassis[%d] != OK)\n", chassis);
  f.print("      {\n");
  f.print("         %s = TRUE;\n", c.f("ID_FAULT"));
  f.print("      }\n");
  f.print("   }\n");
}

// ------------------------------------------------------------------ sequencing

// One line at a nesting level (three blanks a level).
struct seq_writer {
  node_ctx& c;
  // The output file is bound to *f_code when the writer is made, so every line goes to the code
  // file.
  out_file& f = *f_code;
  // %*s pads with 3*level blanks; level 4 indents by twelve.
  void line(int level, const std::string& text) { f.print("%*s%s\n", 3 * level, "", text.c_str()); }
  void open(int level, const std::string& head) {
    line(level, head);
    line(level, "{");
  }
  void close(int level) { line(level, "}"); }
  std::string cn() const { return c.cn(); }
  std::string fld(const std::string& name) const { return c.f(name); }
  // Joins the port's channel number and letter; for example, s1 = 3 with p1 = 'A' gives
  // NmtErrCntrlSt3A.
  std::string nmt(int p) const {
    return "NmtErrCntrlSt" + num(p == 1 ? c.s1 : c.s2) + std::string(1, p == 1 ? c.p1 : c.p2);
  }
  std::string sdo(int p) const {
    return "ResponseDataSdo" + num(p == 1 ? c.s1 : c.s2) + std::string(1, p == 1 ? c.p1 : c.p2);
  }
  void set(int level, const std::string& field, const std::string& value) { line(level, fld(field) + " = " + value + ";"); }
  void state(int level, const char* code) { line(level, "*CO_J_PLUS_" + cn() + ".Current_SDO_ = " + code + ";"); }
  // Abandons configuration with an identity fault. Sdo_Config_Complete is set so the sequencing
  // stops and the supervision and identity code take over.
  void give_up(int level) {
    state(level, "CO_J_PLUS_IDLE");
    line(level, "((CO_J_PLUS_Status*)CO_J_PLUS_" + cn() + ".Status_)->Sdo_Config_Complete = TRUE;");
    set(level, "ID_FAULT", "TRUE");
  }
  // Keeps the port-count bits of Read_ID_Stat_ and puts the request-OK value above them.
  void ok_update(int level) {
    line(level, "*CO_J_PLUS_" + cn() + ".Read_ID_Stat_ = (*CO_J_PLUS_" + cn() +
                    ".Read_ID_Stat_ &NUM_PORTS_MSK)|(IDREQSDOOK_BIT  <<NUM_PORTS_SHFT); //RD_ID_STAT");
  }
  std::string is(const std::string& field, const char* value) const { return "(" + fld(field) + " == " + value + ")"; }
  std::string sdo_state() const { return "*(uint8*)CO_J_PLUS_" + cn() + ".Current_SDO_"; }
};

// The state machine runs while configuration is incomplete. Each block waits for one completion
// state of Current_SDO_, and INIT_FLAG tells apart the passes that share a state. Each block ends
// by asking for the next SDO, or gives up with an identity fault.
void sequencing_two_ports(node_ctx& c) {
  seq_writer w{c};
  const std::string cn = w.cn();
  const std::string alm1 = "COMM_ALM_1", alm2 = "COMM_ALM_2";
  w.open(1, "if (((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->Sdo_Config_Complete == FALSE)");
  // R1: the reset done, first pass.
  w.open(2, "if ((" + w.sdo_state() + " == CO_J_PLUS_RESET_COMPLETE) && " + w.is("INIT_FLAG", "0") + ")");
  // A port that has seen no boot-up after the reset is marked alarmed.
  for (int p = 1; p <= 2; ++p) {
    w.open(3, "if (" + w.nmt(p) + ".InitFlag == 0)");
    w.set(4, p == 1 ? alm1 : alm2, "TRUE");
    w.close(3);
  }
  // More than one boot-up on either port asks for a second reset and moves INIT_FLAG to 1;
  // otherwise the serial number is read.
  w.open(3, "if ((" + w.nmt(1) + ".InitFlag > 1) || (" + w.nmt(2) + ".InitFlag > 1))");
  w.line(4, w.nmt(1) + ".InitFlag = 0;");
  w.line(4, w.nmt(2) + ".InitFlag = 0;");
  w.state(4, "CO_J_PLUS_RESET_NODE");
  w.set(4, "INIT_FLAG", "1");
  w.close(3);
  w.open(3, "else");
  w.set(4, "INIT_FLAG", "2");
  w.line(4, w.sdo(1) + ".ReceiveFlag = 0;");
  w.line(4, w.sdo(2) + ".ReceiveFlag = 0;");
  w.state(4, "CO_J_PLUS_SERIAL_NUM");
  w.close(3);
  // This check comes last, so when both ports lack a boot-up the give-up overrides the SERIAL_NUM
  // state set above.
  w.open(3, "if (" + w.is(alm1, "TRUE") + " && " + w.is(alm2, "TRUE") + ")");
  w.give_up(4);
  w.close(3);
  w.close(2);
  // R2: the reset repeated after duplicate boot-ups.
  w.open(2, "if ((" + w.sdo_state() + " == CO_J_PLUS_RESET_COMPLETE) && " + w.is("INIT_FLAG", "1") + ")");
  // After the second reset, duplicate boot-ups on either port end configuration with an identity
  // fault.
  for (int p = 1; p <= 2; ++p) {
    w.open(3, "if (" + w.nmt(p) + ".InitFlag > 1)");
    w.give_up(4);
    w.close(3);
  }
  for (int p = 1; p <= 2; ++p) {
    w.open(3, "if (" + w.nmt(p) + ".InitFlag == 0)");
    w.set(4, p == 1 ? alm1 : alm2, "TRUE");
    w.close(3);
  }
  w.open(3, "if (" + w.is(alm1, "TRUE") + " && " + w.is(alm2, "TRUE") + ")");
  w.give_up(4);
  w.close(3);
  w.open(3, "else");
  w.set(4, "INIT_FLAG", "2");
  w.line(4, w.sdo(1) + ".ReceiveFlag = 0;");
  w.line(4, w.sdo(2) + ".ReceiveFlag = 0;");
  w.state(4, "CO_J_PLUS_SERIAL_NUM");
  w.close(3);
  w.close(2);
  // R3: the first serial number read.
  w.open(2, "if ((" + w.sdo_state() + " == CO_J_PLUS_SERIAL_NUM_COMPLETE) && " + w.is("INIT_FLAG", "2") + ")");
  // The serial number is read through the first port without an alarm; more than one response
  // there ends configuration.
  for (int p = 1; p <= 2; ++p) {
    w.open(3, std::string(p == 1 ? "if " : "else if ") + "(" + w.is(p == 1 ? alm1 : alm2, "FALSE") + ")");
    w.open(4, "if (" + w.sdo(p) + ".ReceiveFlag > 1)");
    w.give_up(5);
    w.line(5, w.sdo(p) + ".ReceiveFlag = 0;");
    w.close(4);
    w.close(3);
  }
  // When each port saw exactly one boot-up, port 1 is alarmed and port 2 cleared, so the next
  // serial read goes through port 2 under INIT_FLAG 3; otherwise the number of ports is read.
  w.open(3, "if ((" + w.nmt(1) + ".InitFlag == 1) && (" + w.nmt(2) + ".InitFlag == 1))");
  w.ok_update(4);
  w.set(4, alm1, "TRUE");
  w.set(4, alm2, "FALSE");
  w.line(4, w.sdo(1) + ".ReceiveFlag = 0;");
  w.line(4, w.sdo(2) + ".ReceiveFlag = 0;");
  w.set(4, "INIT_FLAG", "3");
  w.state(4, "CO_J_PLUS_SERIAL_NUM");
  w.line(4, w.nmt(1) + ".InitFlag = 0;");
  w.line(4, w.nmt(2) + ".InitFlag = 0;");
  w.close(3);
  w.open(3, "else");
  w.state(4, "CO_J_PLUS_NUM_PORTS");
  w.line(4, w.nmt(1) + ".InitFlag = 0;");
  w.line(4, w.nmt(2) + ".InitFlag = 0;");
  w.close(3);
  // The value just read is kept in SERIAL_NUM, so R5 can compare it with the read through the
  // other port.
  w.line(3, w.fld("SERIAL_NUM") + " = " + cn + "_Serial_Num_Tmp;");
  w.close(2);
  // R4: the number of ports read.
  w.open(2, "if (" + w.sdo_state() + " == CO_J_PLUS_NUM_PORTS_COMPLETE)");
  // An aborted port-count read goes straight to NODE_FUNC; otherwise the alarms swap to the other
  // port and the serial number is read again under INIT_FLAG 3.
  w.open(3, "if ((*CO_J_PLUS_" + cn + ".Read_ID_Stat_ & ~NUM_PORTS_MSK) == (IDREQSDOABORT_BIT <<NUM_PORTS_SHFT))");
  w.state(4, "CO_J_PLUS_NODE_FUNC");
  w.close(3);
  w.open(3, "else");
  w.open(4, "if (" + w.is(alm1, "FALSE") + ")");
  w.set(5, alm1, "TRUE");
  w.set(5, alm2, "FALSE");
  w.close(4);
  w.open(4, "else");
  w.set(5, alm2, "TRUE");
  w.set(5, alm1, "FALSE");
  w.close(4);
  w.line(4, w.sdo(1) + ".ReceiveFlag = 0;");
  w.line(4, w.sdo(2) + ".ReceiveFlag = 0;");
  w.set(4, "INIT_FLAG", "3");
  w.state(4, "CO_J_PLUS_SERIAL_NUM");
  w.close(3);
  w.close(2);
  // R5: the serial number read through the other port.
  w.open(2, "if ((" + w.sdo_state() + " == CO_J_PLUS_SERIAL_NUM_COMPLETE) && " + w.is("INIT_FLAG", "3") + ")");
  for (int p = 1; p <= 2; ++p) {
    w.open(3, std::string(p == 1 ? "if " : "else if ") + "(" + w.is(p == 1 ? alm1 : alm2, "FALSE") + ")");
    w.set(4, p == 1 ? alm2 : alm1, "FALSE");
    // More than one response ends configuration; no response at all marks this port alarmed.
    w.open(4, "if (" + w.sdo(p) + ".ReceiveFlag > 1)");
    w.give_up(5);
    w.line(5, w.sdo(p) + ".ReceiveFlag = 0;");
    w.close(4);
    w.open(4, "else if (" + w.sdo(p) + ".ReceiveFlag == 0)");
    w.set(5, p == 1 ? alm1 : alm2, "TRUE");
    w.close(4);
    w.close(3);
  }
  // When both ports answered, the two serial numbers must match, or configuration ends with an
  // identity fault.
  w.open(3, "if (" + w.is(alm1, "FALSE") + " && " + w.is(alm2, "FALSE") + ")");
  w.open(4, "if (" + w.fld("SERIAL_NUM") + " != " + cn + "_Serial_Num_Tmp)");
  w.give_up(5);
  w.close(4);
  w.close(3);
  w.state(3, "CO_J_PLUS_PORT_NUM");
  w.close(2);
  // R6: the port number read.
  w.open(2, "if (" + w.sdo_state() + "  == CO_J_PLUS_PORT_NUM_COMPLETE)");
  for (int p = 1; p <= 2; ++p) {
    w.open(3, std::string(p == 1 ? "if " : "else if ") + "(" + w.is(p == 1 ? alm1 : alm2, "FALSE") + ")");
    // Keeps the low nibble and records the port in the high one; 0x03 read through port 2 becomes
    // 0x23.
    w.line(4, "*CO_J_PLUS_" + cn + ".This_Port_ = (*(uint8*)CO_J_PLUS_" + cn + ".This_Port_) & 0x0F;");
    w.line(4, "*CO_J_PLUS_" + cn + ".This_Port_ = (*(uint8*)CO_J_PLUS_" + cn + ".This_Port_) | " +
                  (p == 1 ? "0x10;" : "0x20;"));
    w.line(4, w.fld("THIS_PORT") + " = *CO_J_PLUS_" + cn + ".This_Port_;");
    w.close(3);
  }
  // When both ports are alarmed, both are cleared before the node function is configured.
  w.open(3, "if (" + w.is(alm1, "TRUE") + " && " + w.is(alm2, "TRUE") + ")");
  w.set(4, alm1, "FALSE");
  w.set(4, alm2, "FALSE");
  w.close(3);
  w.state(3, "CO_J_PLUS_NODE_FUNC");
  w.close(2);
  // R7: the channel configuration done.
  w.open(2, "if (" + w.sdo_state() + " == CO_J_PLUS_CHECK_FAULT_COMPLETE)");
  // Once the channel configuration check finishes, configuration is complete and the SDO channel
  // is idle.
  w.state(3, "CO_J_PLUS_IDLE");
  w.line(3, "((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->Sdo_Config_Complete = TRUE;");
  w.close(2);
  w.close(1);
}

void sequencing_one_port(node_ctx& c) {
  seq_writer w{c};
  const std::string cn = w.cn();
  w.open(1, "if ((((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->Sdo_Config_Complete == FALSE))");
  // S1 and S2: the reset done.
  for (int flag = 0; flag <= 1; ++flag) {
    // The loop writes S1 for INIT_FLAG 0 and S2 for INIT_FLAG 1. A repeated boot-up asks for a
    // second reset on the first pass and gives up on the second, and no boot-up gives up on both.
    // The InitFlag is cleared after every pass.
    w.open(2, "if ((" + w.sdo_state() + "  == CO_J_PLUS_RESET_COMPLETE)  && " + w.is("INIT_FLAG", flag ? "1" : "0") + ")");
    w.open(3, "if (" + w.nmt(1) + ".InitFlag > 1)");
    if (flag == 0) {
      w.line(4, w.nmt(1) + ".InitFlag = 0;");
      w.state(4, "CO_J_PLUS_RESET_NODE");
      w.set(4, "INIT_FLAG", "1");
    } else {
      w.give_up(4);
    }
    w.close(3);
    w.open(3, "else if (" + w.nmt(1) + ".InitFlag == 0)");
    w.set(4, "COMM_ALM_1", "TRUE");
    w.give_up(4);
    w.close(3);
    w.open(3, "else");
    if (flag == 0) w.set(4, "INIT_FLAG", "2");
    w.line(4, w.sdo(1) + ".ReceiveFlag = 0;");
    w.state(4, "CO_J_PLUS_SERIAL_NUM");
    w.close(3);
    w.line(3, w.nmt(1) + ".InitFlag = 0;");
    w.close(2);
  }
  // S3: the serial number read.
  w.open(2, "if ((" + w.sdo_state() + " == CO_J_PLUS_SERIAL_NUM_COMPLETE))");
  w.open(3, "if (" + w.sdo(1) + ".ReceiveFlag > 1)");
  w.give_up(4);
  w.line(4, w.sdo(1) + ".ReceiveFlag = 0;");
  w.close(3);
  // The port number is asked for only if the serial-number step raised no identity fault.
  w.open(3, "if (" + w.is("ID_FAULT", "FALSE") + ")");
  w.state(4, "CO_J_PLUS_PORT_NUM");
  w.close(3);
  w.close(2);
  // S4: the port number read.
  w.open(2, "if (" + w.sdo_state() + "  == CO_J_PLUS_PORT_NUM_COMPLETE)");
  // An alarmed port skips to the node function. A node that reports a port other than 1 gives up;
  // otherwise 0x10 is recorded in This_Port_'s high nibble.
  w.open(3, "if (" + w.is("COMM_ALM_1", "TRUE") + ")");
  w.state(4, "CO_J_PLUS_NODE_FUNC");
  w.close(3);
  w.open(3, "else if (*CO_J_PLUS_" + cn + ".This_Port_ != 1)");
  w.give_up(4);
  w.close(3);
  w.open(3, "else");
  // Real-time networks read the port count; CANopen jumps straight to its completion state.
  w.state(4, c.real_time() ? "CO_J_PLUS_NUM_PORTS" : "CO_J_PLUS_NUM_PORTS_COMPLETE");
  w.ok_update(4);
  w.line(4, "*CO_J_PLUS_" + cn + ".This_Port_ = (*(uint8*)CO_J_PLUS_" + cn + ".This_Port_) & 0x0F;");
  w.line(4, "*CO_J_PLUS_" + cn + ".This_Port_ = (*(uint8*)CO_J_PLUS_" + cn + ".This_Port_) | 0x10;");
  w.line(4, w.fld("THIS_PORT") + " = *CO_J_PLUS_" + cn + ".This_Port_;");
  w.close(3);
  w.close(2);
  // S5: the number of ports read.
  w.open(2, "if (" + w.sdo_state() + "  == CO_J_PLUS_NUM_PORTS_COMPLETE)");
  w.line(3, "(*CO_J_PLUS_" + cn + ".Current_SDO_) = CO_J_PLUS_NODE_FUNC;");
  w.close(2);
  // S6: the channel configuration done.
  w.open(2, "if (" + w.sdo_state() + "  == CO_J_PLUS_CHECK_FAULT_COMPLETE)");
  w.state(3, "CO_J_PLUS_IDLE");
  w.line(3, "((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->Sdo_Config_Complete = TRUE;");
  w.close(2);
  // The status Comm_Error is ORed into COMM_ALM_1 every cycle until configuration completes.
  w.line(2, w.fld("COMM_ALM_1") + " |= ((CO_J_PLUS_Status*)CO_J_PLUS_" + cn + ".Status_)->Comm_Error;");
  w.close(1);
}

// The simulation body: the node configured at once, its status pins read
// from registers in the order the simulation publishes them.
void simulation_body(node_ctx& c, int messages) {
  out_file& f = *f_code;
  const char* cn = c.cn();
  // In simulation the node counts as configured at once: the status words are preset and the SDO
  // channel is left idle.
  f.print("   %s = FALSE;\n", c.f("CFG_FAULT"));
  f.print("   *CO_J_PLUS_%s.Sdo_Stat_ = 0x88880088;\n", cn);
  f.print("   *CO_J_PLUS_%s.Read_ID_Stat_ = 0x88888888;\n", cn);
  f.print("   *CO_J_PLUS_%s.Msg_Sdo_Stat_ = 0x88888888;\n", cn);
  f.print("   *CO_J_PLUS_%s.Current_SDO_ = CO_J_PLUS_IDLE;\n", cn);
  f.print("   ((CO_J_PLUS_Status*)CO_J_PLUS_%s.Status_)->Sdo_Config_Complete = TRUE;\n", cn);
  for (const node_status_pin& p : node_status_pins(messages)) {
    // Each pin takes the next address, 16 apart, from the shared counter, and the node keeps the
    // last one. With 18 pins starting at count 0, the last is 0xE0000110, and node_sim counts back
    // 16*17 from it to 0xE0000000.
    const unsigned long a = 0xE0000000UL + 16UL * static_cast<unsigned long>(sim_status_reg_count++);
    second_net_table_index(c.node) = static_cast<int>(a);
    if (p.real)
      f.print("  %s = VURE_vmeRdReal(0x%8lX);\n", c.f(p.field), a);
    else
      f.print("  %s = VURE_vmeRdUint16(0x%8lX);\n", c.f(p.field), a);
  }
}

// RTD and TC give 2, AIO 3, BI and BO 1, matching the receive-message count of the status pin
// tables.
int message_count(const node_ctx& c) { return static_cast<int>(supervision_of(c.model->id).messages.size()); }

}  // namespace

// Writes section 9 into the caller's scratch file, in the order requests, message supervision,
// comm faults and debug outputs, all inside the node's iomaster guard.
void gen_node_supervision(node_ctx& c, out_file& scratch) {
  const sup_model& sm = supervision_of(c.model->id);
  iomaster_guard_open(scratch, c.node);
  requests(c, scratch);
  messages(c, scratch, sm);
  comm_faults(c, scratch, sm);
  debug_outputs(c, scratch, sm);
  iomaster_guard_close(scratch);
}

// Two-port nodes cross-check the serial number through both ports; one-port nodes check the
// boot-up count and port number.
void gen_node_sequencing(node_ctx& c) {
  if (c.two_ports)
    sequencing_two_ports(c);
  else
    sequencing_one_port(c);
}

// Writes section 10 into the code file inside the iomaster guard. The rate substitution must come
// before the merged minima, and those before ACTIVE reads LAST_MSG. In simulation the register
// reads replace the chassis check and sequencing, but the identity check is still written.
void gen_node_section_10(node_ctx& c, bool with_sequencing) {
  const sup_model& sm = supervision_of(c.model->id);
  out_file& f = *f_code;
  iomaster_guard_open(f, c.node);
  rate_substitution(c, sm);
  merged_outputs(c, sm);
  active(c);
  identity_check(c);
  if (simulate_mode) {
    simulation_body(c, message_count(c));
  } else {
    chassis_check(c);
    if (with_sequencing) gen_node_sequencing(c);
  }
  iomaster_guard_close(f);
}
