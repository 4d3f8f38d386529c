// DATA_OUT prints labelled values to a serial port, MESSAGEOUT writes fixed
// strings to one; both do the port output in a process of their own and
// exchange a few flags with their rate-group code. LL_VALUES carries no code.
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/util.h"
#include "serial/modbus.h"
#include "serial/serial.h"

namespace {

// Records per entry of the repeat groups.
enum { A_IN = 0, A_STR = 1, T_A = 2, A_FIELDS = 3 };
// Each boolean entry holds three records in this order, so field k of entry j sits at sub[j*3+k];
// the analog entries above use the same layout.
enum { B_IN = 0, B_STR = 1, T_B = 2, B_FIELDS = 3 };
// Each MESSAGEOUT entry holds seven records. Its rate-group code copies CTRL and RST into CTRL_D
// and RST_D, and the output process reads only those copies.
enum { STR = 0, CTRL = 1, RST = 2, OK_RST = 3, RST_T = 4, CTRL_D = 5, RST_D = 6, MSG_FIELDS = 7 };

// The pointer refers to the record's own string, so it stays usable only while that value is left
// unchanged.
const char* top(ust_block* b, const char* name) { return modbus_kit::group_record(b, name).value.c_str(); }
const ust_fld& top_fld(ust_block* b, const char* name) { return modbus_kit::group_record(b, name); }

// Prints the error framed by blank lines and ends the coder with status 2, so callers need no code
// after the call.
[[noreturn]] void refuse_on_zeph(const char* type, const ust_block* b) {
  con("\n\n\n\n");
  con("Error:  %s block -%s- not supported in this platform.\n", type, b->name.c_str());
  con("\n\n\n\n");
  coder_exit(2);
}

// The print calls of one group: entries are added to the current call
// until the running label length passes 150, which starts a new call.
void print_calls(out_file& f, const ust_fld& group, int per, int str, int value, const char* piece) {
  // Integer division drops a trailing partial entry.
  const int n = group.nsub() / per;
  int running = 0;
  int first = 0;  // the first entry of the current call
  // Writes the argument pairs, label first and value second, for the entries first through end-1.
  auto close_call = [&](int end) {
    f.print("\"");
    for (int j = first; j < end; ++j)
      f.print(",%s,%s", group.sub[static_cast<size_t>(j * per + str)].value.c_str(),
              group.sub[static_cast<size_t>(j * per + value)].value.c_str());
    f.print(");\n");
  };
  f.print("         VURE_devPrintf(ti1,\"");
  for (int j = 0; j < n; ++j) {
    running += static_cast<int>(group.sub[static_cast<size_t>(j * per + str)].value.size()) + 15;
    if (running > 150) {
      close_call(j);
      f.print("         VURE_devPrintf(ti1,\"");
      first = j;
      running = 0;
    }
    f.print("%s", piece);
  }
  close_call(n);
}

// The ports the output process may choose: both while PORT_SEL is linked.
void require_ports(ust_block* b) {
  // A linked PORT_SEL can pick either port at run time, so both ports must be inputs. A constant
  // PORT_SEL needs only the port it picks.
  const ust_fld& sel = top_fld(b, "PORT_SEL");
  if (sel.src)
    require_inputs(b, {"F_PORT", "T_PORT"});
  else
    require_inputs(b, {is_true_text(sel.value) ? "T_PORT" : "F_PORT"});
}

// The port of the output: T_PORT while PORT_SEL is true.
void port_choice_data_out(ust_block* b) {
  const ust_fld& sel = top_fld(b, "PORT_SEL");
  // P_TEMP holds the copy of PORT_SEL that the rate-group code in gen_data_out writes, so the
  // process reads it rather than the link.
  if (sel.src) {
    f_vlsp.print("   if (%s)\n", top(b, "P_TEMP"));
    f_vlsp.print("      ti1 = %s;\n", top(b, "T_PORT"));
    f_vlsp.print("   else\n");
    f_vlsp.print("      ti1 = %s;\n", top(b, "F_PORT"));
  } else {
    f_vlsp.print("   ti1 = %s;\n", top(b, is_true_text(sel.value) ? "T_PORT" : "F_PORT"));
  }
}

}  // namespace

// Writes the process start into the init code, its prototype into the header and its body into
// f_vlsp, then the rate-group handshake into f_code. When enable_open refuses, nothing is written
// and enable_close is not reached.
void gen_data_out(ust_block* b) {
  if (pf_zeph) refuse_on_zeph("DATA_OUT", b);
  const ust_fld& en = top_fld(b, "B_ENABLE");
  if (!enable_open(b, en)) return;
  require_inputs(b, {"CTRL", "RST"});
  require_ports(b);
  require_entry_inputs(b, top_fld(b, "RPTa"), A_FIELDS, A_IN);
  require_entry_inputs(b, top_fld(b, "RPTb"), B_FIELDS, B_IN);
  const char* cn = b->cname.c_str();
  // In simulation the process is not started, but its body and the rate-group code are still
  // written.
  if (simulate_mode)
    f_init.print("   //Don't create DATA_OUT for simulation: %s\n", b->name.c_str());
  else
    f_init.print(" VLOS_ResumeProcess(VLOS_CreateProcess((VLOS_PROCESS)%s,REGIONSIZE,_FREERUN_PRIO,\"%s\",0));\n", cn,
                 cn);
  f_hdr.print("\nextern VLOS_PROCESS   %s(void *pParam);\n", cn);

  f_vlsp.print("VLOS_PROCESS %s(void *pParam)\n", cn);
  f_vlsp.print("{\n");
  f_vlsp.print("int ti1;\n");
  f_vlsp.print("VLOS_WaitSemaphore(app_inited,VLOS_NOTIMELIMIT);\n");
  f_vlsp.print("VLOS_SleepMillisec(1000); /* Delay For Sys Startup  */\n");
  f_vlsp.print("while(1)\n");
  f_vlsp.print("   {\n");
  f_vlsp.print("   VLOS_SleepMillisec(100);\n");
  port_choice_data_out(b);
  const char* printing = top(b, "PRINTING");
  const char* print_up = top(b, "PRINT_UP");
  // The process prints once for each time PRINTING becomes true. PRINT_UP stops a repeat print and
  // is cleared only after PRINTING drops.
  f_vlsp.print("   if(%s)\n", printing);
  f_vlsp.print("      {\n");
  f_vlsp.print("      if (%s == FALSE)\n", print_up);
  f_vlsp.print("         {\n");
  f_vlsp.print("         VURE_devOpen(ti1);\n");
  const ust_fld& analog = top_fld(b, "RPTa");
  const ust_fld& boolean = top_fld(b, "RPTb");
  print_calls(f_vlsp, analog, A_FIELDS, A_STR, T_A, "%s%f\\n");
  print_calls(f_vlsp, boolean, B_FIELDS, B_STR, T_B, "%s%B\\n");
  f_vlsp.print("         VURE_devClose(ti1);\n");
  f_vlsp.print("         %s = TRUE;\n", print_up);
  f_vlsp.print("         }\n");
  f_vlsp.print("      }\n");
  f_vlsp.print("   else\n");
  f_vlsp.print("      {\n");
  f_vlsp.print("      %s = FALSE;\n", print_up);
  f_vlsp.print("      }\n");
  f_vlsp.print("   }\n");
  f_vlsp.print("}\n");

  out_file& c = *f_code;
  const ust_fld& sel = top_fld(b, "PORT_SEL");
  // P_TEMP is written only when PORT_SEL is linked, which matches the only case where the process
  // reads it.
  if (sel.src) c.print("%s = %s;\n", top(b, "P_TEMP"), sel.value.c_str());
  const char* ok_to_out = top(b, "OK_TO_OUT");
  const char* ok_rst = top(b, "OK_RST");
  const char* busy = top(b, "BUSY");
  // Latches every input into its entry's record at index 2, then raises PRINTING and BUSY.
  // Clearing OK_TO_OUT stops a held CTRL from latching again until a reset cycle re-arms it.
  c.print("if(%s && %s)\n", top(b, "CTRL"), ok_to_out);
  c.print("   {\n");
  for (int j = 0; j < analog.nsub() / A_FIELDS; ++j)
    c.print("   %s = %s;\n", analog.sub[static_cast<size_t>(j * A_FIELDS + T_A)].value.c_str(),
            analog.sub[static_cast<size_t>(j * A_FIELDS + A_IN)].value.c_str());
  for (int j = 0; j < boolean.nsub() / B_FIELDS; ++j)
    c.print("   %s = %s;\n", boolean.sub[static_cast<size_t>(j * B_FIELDS + T_B)].value.c_str(),
            boolean.sub[static_cast<size_t>(j * B_FIELDS + B_IN)].value.c_str());
  c.print("   %s = TRUE;\n", printing);
  c.print("   %s = TRUE;\n", busy);
  c.print("   %s = FALSE;\n", ok_to_out);
  c.print("   }\n");
  // Re-arming needs a falling edge of RST. A scan with RST true sets OK_RST, and the first later
  // scan with RST false moves it into OK_TO_OUT.
  c.print("if(%s)\n", top(b, "RST"));
  c.print("   {\n");
  c.print("   %s = TRUE;\n", ok_rst);
  c.print("   }\n");
  c.print("else\n");
  c.print("   {\n");
  c.print("   if(%s)\n", ok_rst);
  c.print("      {\n");
  c.print("      %s = TRUE;\n", ok_to_out);
  c.print("      %s = FALSE;\n", ok_rst);
  c.print("      }\n");
  c.print("   }\n");
  // Once the process reports PRINT_UP, PRINTING and BUSY drop. The process then sees PRINTING
  // false and clears PRINT_UP.
  c.print("if (%s == TRUE)\n", print_up);
  c.print("   {\n");
  c.print("   %s = FALSE;\n", printing);
  c.print("   %s = FALSE;\n", busy);
  c.print("   }\n");
  enable_close(en);
}

// Unlike DATA_OUT there is no enable bracket. Each entry carries its own CTRL and RST, and each
// must be an input.
void gen_messageout(ust_block* b) {
  if (pf_zeph) refuse_on_zeph("MESSAGEOUT", b);
  require_ports(b);
  require_entry_inputs(b, top_fld(b, "RPT"), MSG_FIELDS, CTRL);
  require_entry_inputs(b, top_fld(b, "RPT"), MSG_FIELDS, RST);
  const char* cn = b->cname.c_str();
  f_hdr.print("\nextern VLOS_PROCESS   %s(void *pParam);\n\n", cn);
  if (simulate_mode)
    f_init.print("   //Don't create MESSAGEOUT for simulation: %s\n", b->name.c_str());
  else
    f_init.print(
        "  VLOS_ResumeProcess(_%smess=VLOS_CreateProcess((VLOS_PROCESS)%s,REGIONSIZE,_FREERUN_PRIO,\"%s\",0));\n", cn,
        cn, cn);
  f_hdr.print("extern VLOS_PROCESSID _%smess;\n", cn);
  f_ram.print("VLOS_PROCESSID _%smess;\n", cn);
  // The kill is skipped while the handle is zero.
  f_kill.print("   if (_%smess != 0)\n", cn);
  f_kill.print("      VLOS_KillProcess(_%smess);\n", cn);

  f_vlsp.print("\n/*      ****MESSAGEOUT BLOCK****       */\n");
  f_vlsp.print("\nVLOS_PROCESS %s(void *pParam)\n", cn);
  f_vlsp.print("{\n");
  f_vlsp.print("int   ti1;\n");
  f_vlsp.print("VLOS_WaitSemaphore(app_inited,VLOS_NOTIMELIMIT);\n");
  f_vlsp.print("VLOS_SleepMillisec(1000);  /*  Delay For System Startup  */\n");
  f_vlsp.print("while(1)\n");
  f_vlsp.print("   {\n");
  f_vlsp.print("   VLOS_SleepMillisec(100);\n");
  const ust_fld& sel = top_fld(b, "PORT_SEL");
  if (sel.src) {
    f_vlsp.print("   if(%s)\n", top(b, "P_TEMP"));
    f_vlsp.print("      {\n");
    f_vlsp.print("      ti1 = %s;\n", top(b, "T_PORT"));
    f_vlsp.print("      }\n");
    f_vlsp.print("   else\n");
    f_vlsp.print("      {\n");
    f_vlsp.print("      ti1 = %s;\n", top(b, "F_PORT"));
    f_vlsp.print("      }\n");
  } else {
    // With a constant PORT_SEL, the port is fixed when the code is generated.
    f_vlsp.print("      ti1 = %s;\n", top(b, is_true_text(sel.value) ? "T_PORT" : "F_PORT"));
  }
  const ust_fld& group = top_fld(b, "RPT");
  const int n = group.nsub() / MSG_FIELDS;
  auto entry = [&](int j, int field) -> const ust_fld& { return group.sub[static_cast<size_t>(j * MSG_FIELDS + field)]; };
  // An entry's string is written while its CTRL_D and its OK_RST record are both true. Clearing
  // that record right after the write keeps a held CTRL from writing again.
  for (int j = 0; j < n; ++j) {
    const char* ok = entry(j, OK_RST).value.c_str();
    const char* rst_t = entry(j, RST_T).value.c_str();
    const std::string& str = entry(j, STR).value;
    f_vlsp.print("   if(%s && %s)\n", entry(j, CTRL_D).value.c_str(), ok);
    f_vlsp.print("      {\n");
    f_vlsp.print("      VURE_devOpen(ti1);\n");
    // The length argument is whatever literal_length computes from the record text.
    f_vlsp.print("      VURE_devWrite (ti1,%s,%d);\n", str.c_str(), literal_length(str));
    f_vlsp.print("      VURE_devClose(ti1);\n");
    f_vlsp.print("      %s = FALSE;\n", ok);
    f_vlsp.print("      }\n");
    const ust_fld& rst = entry(j, RST);
    // A linked RST re-arms the entry on a falling edge of RST_D through RST_T, just as DATA_OUT
    // does with OK_RST. A constant true RST only sets RST_T on each loop, and a constant false one
    // emits nothing.
    if (rst.src) {
      f_vlsp.print("   if(%s)\n", entry(j, RST_D).value.c_str());
      f_vlsp.print("      {\n");
      f_vlsp.print("      %s = TRUE;\n", rst_t);
      f_vlsp.print("      }\n");
      f_vlsp.print("   else\n");
      f_vlsp.print("      {\n");
      f_vlsp.print("      if(%s)\n", rst_t);
      f_vlsp.print("         {\n");
      f_vlsp.print("         %s = FALSE;\n", rst_t);
      f_vlsp.print("         %s = TRUE;\n", ok);
      f_vlsp.print("         }\n");
      f_vlsp.print("      }\n");
    } else if (is_true_text(rst.value)) {
      f_vlsp.print("      %s = TRUE;\n", rst_t);
    }
  }
  f_vlsp.print("   }\n");
  f_vlsp.print("}\n");

  out_file& c = *f_code;
  // Unlike DATA_OUT, P_TEMP is assigned even when PORT_SEL is constant.
  c.print("%s = %s;\n", top(b, "P_TEMP"), sel.value.c_str());
  for (int j = 0; j < n; ++j) {
    // These copies are refreshed on every scan, and they are the only view of CTRL and RST that
    // the process has.
    c.print("%s = %s;\n", entry(j, RST_D).value.c_str(), entry(j, RST).value.c_str());
    c.print("%s = %s;\n", entry(j, CTRL_D).value.c_str(), entry(j, CTRL).value.c_str());
  }
}

// LL_VALUES produces no code of its own. Only the counter below acts on it.
void gen_ll_values(ust_block*) {}

// Called once for each LL_VALUES block with a shared counter passed through arg, which the caller
// must zero first. The first block raises it to 1 and returns; a second one ends the coder with
// status 2.
void count_ll_values(const std::string&, ust_block*, void* arg) {
  int* count = static_cast<int*>(arg);
  if (++*count < 2) return;
  con("\n\n\n\n\n\n");
  con("ERROR:  Only one \"LL_VALUES\" block is allowed in an Application\n");
  con("        Please remove one of the LL_VALUES block and run the coder again.\n\n\n\n\n\n\n\n");
  coder_exit(2);
}
