// The free-running thread and the platform's pieces of its loop. Each
// piece is a callback of the block walk: it writes its text into
// tmp_vlsp.c, inside the loop, after the pieces that come earlier.
#include "platform/freerun.h"

#include <map>
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "core/pieces.h"
#include "core/rc.h"
#include "core/sysinfo.h"
#include "core/util.h"
#include "platform/cards.h"
#include "platform/freerun_pieces.h"
#include "platform/io_blocks.h"
#include "platform/platform.h"

namespace {

// Counts the AI_INTRVL channels noted by note_ai_intrvl_channel during the card walk. It is kept
// apart from ai_intrvl_instances so that each walk checks the limit on its own;
// reset_freerun_pieces zeroes both.
int ai_intrvl_channels = 0;   // AI_INTRVL blocks met on analog pins
// Raised once for each AI_INTRVL block by check_ai_intrvl_count as the thread's pieces are walked.
int ai_intrvl_instances = 0;  // AI_INTRVL blocks counted by the thread piece
std::string first_interval;   // the INTERVAL text of the first AI_INTRVL block
// The flag, not the text, tells whether first_interval has been stored yet, so whatever the first
// block's INTERVAL text is becomes the reference.
bool interval_seen = false;
// Each SPI block type asks for its password at most once per run; ask_spi_password_once sets these
// flags.
bool spi_rd_asked = false, spi_wr_asked = false;
// Set by gen_sys_info_freerun and consumed by write_dab_handles, which prints the handle
// definitions only while the flag is set and then clears it.
bool dab_handles_declared = false;  // the system block's piece named the handles

using platform_io::linked;

// An input left empty in the application is 0.
const char* n(ust_block* b, const char* field) {
  // Returns the field's text unchanged when it is not empty. An empty input becomes "0", so a
  // generated expression still compiles; for example, an empty RMT_IP_2 gives "(0<<16)".
  const char* t = fv(b, field);
  return *t ? t : "0";
}

// Shared by both AI_INTRVL counters. Marked noreturn because coder_exit(2) ends generation and
// callers never continue after it.
[[noreturn]] void too_many_ai_intrvl() {
  con("\n\n");
  con("ERROR: This platform is limited to four instances of AI_INTRVL.");
  con("\n\n");
  coder_exit(2);
}

// Returns the subfield count of the first field whose template kind is 1. A block without such a
// field yields 0.
int filter_size(ust_block* b) {
  for (ust_fld& f : b->flds)
    if (f.tpl && f.tpl->kind == 1) return f.nsub();
  return 0;
}

// The EEPROM of an SPI device, or none: devices 3 and up are not EEPROMs.
const char* spi_eeprom(ust_block* b) {
  // The SPI_DEVICE text goes through rc_value and is truncated to int. 1 selects EE_PRIMARY and 2
  // selects EE_SECONDARY; any other value gives nullptr, and the SPI pieces then emit nothing for
  // the block.
  const int device = static_cast<int>(rc_value(fv(b, "SPI_DEVICE")));
  return device == 1 ? "EE_PRIMARY" : device == 2 ? "EE_SECONDARY" : nullptr;
}

// The clock's seven set requests: request, edge memory, call format, inputs.
struct rtc_set {
  const char *request, *memory, *call, *in1, *in2, *in3;
};
// Gives the order in which the RST path calls the setters. Each in2 and in3 names another entry's
// in1, so all of them resolve from the one map that rtc_set_inputs builds; for example, SET_MONTH
// passes MONTH_IN, DAY_IN and YEAR_IN.
const rtc_set rtc_sets[] = {
    {"SET_YEAR", "YEAR_TEMP", "set_years(&%s);", "YEAR_IN", nullptr, nullptr},
    {"SET_MONTH", "MON_TEMP", "set_months(&%s,&%s,&%s);", "MONTH_IN", "DAY_IN", "YEAR_IN"},
    {"SET_DAY", "DAY_TEMP", "set_days(&%s,&%s,&%s);", "DAY_IN", "MONTH_IN", "YEAR_IN"},
    {"SET_DOW", "DOW_TEMP", "set_dow(&%s);", "DOW_IN", nullptr, nullptr},
    {"SET_HOUR", "HOUR_TEMP", "set_hours(&%s);", "HOUR_IN", nullptr, nullptr},
    {"SET_MIN", "MIN_TEMP", "set_minutes(&%s);", "MIN_IN", nullptr, nullptr},
    {"SET_SEC", "SEC_TEMP", "set_seconds(&%s);", "SEC_IN", nullptr, nullptr},
};

// What the setters take the address of, by input field: a linked or tunable
// input's storage, else the block's variable holding the constant.
using rtc_inputs = std::map<std::string, std::string, std::less<>>;

// Keys each entry's in1 field name to the text returned by addressable. A field the block lacks is
// simply absent from the map.
rtc_inputs rtc_set_inputs(ust_block* b) {
  rtc_inputs in;
  for (const rtc_set& s : rtc_sets)
    if (ust_fld* f = find_block_field(b, s.in1)) in[s.in1] = addressable(b, *f, "INTEGER");
  return in;
}

// Fills the %s slots left to right with the mapped text and stops at the first null name. Each
// format holds exactly as many %s as it has non-null names. A name missing from the map leaves its
// slot empty. With indent 9, SET_DAY prints nine spaces and then set_days(&…,&…,&…);.
void rtc_set_call(out_file& f, const rtc_set& s, const rtc_inputs& in, int indent) {
  std::string call = s.call;
  for (const char* name : {s.in1, s.in2, s.in3}) {
    if (!name) break;
    const auto it = in.find(name);
    call.replace(call.find("%s"), 2, it == in.end() ? "" : it->second);
  }
  f.print("%*s%s\n", indent, "", call.c_str());
}

// Reads and drops every datagram waiting on the SNTP port.
void sntp_drain(out_file& f, int port, int indent) {
  // Pass 0 prints a timed-out read at indent and opens a while loop that runs while the read
  // returned data. Pass 1 prints the same read, 3 columns deeper, as the loop body. The emitted
  // code therefore keeps reading until a read times out or fails, and each datagram overwrites
  // u8Request.
  for (int pass = 0; pass < 2; ++pass) {
    const int n = pass == 0 ? indent : indent + 3;
    f.print("%*sVURE_devControl(%d, TCTIMEOUT,1, 0); //read must timeout\n", n, "", port);
    f.print("%*sct = VURE_devRecvfrom(%d, (char *)&u8Request, SNTP_MAX_DATA_LEN, 0, &sPtr, &Size);\n", n, "", port);
    if (pass == 0) {
      f.print("%*swhile ((ct != READTIMEOUT) && (ct != SYSERR))\n", n, "");
      f.print("%*s{\n", n, "");
    }
  }
  f.print("%*s}\n", indent, "");
}

using piece = void (*)(const std::string&, ust_block*, void*);
// One piece of the loop: the block type to walk, the callback to run for each block of that type,
// and whether the callback receives f_vlsp as its argument.
struct thread_piece {
  const char* type;
  piece fn;
  bool vlsp_context;  // the remote nodes write into the handle they are given
};
// The loop text follows this table's order. STATUS_ZEPH appears twice, and
// gen_boot_security_freerun repeats the RAM_AVAIL copy before its own code. The three AI_INTRVL
// entries count the blocks, do nothing, and compare INTERVAL, in that order.
const thread_piece thread_pieces[] = {
    {"STATUS_ZEPH", gen_status_zeph_freerun, false},
    {"STATUS_ZEPH", gen_boot_security_freerun, false},
    {"COPEN_NTW", COpenNtwDcl, false},
    {"J1939_NTW", J1939NtwDcl, false},
    {"CUSTOM_NTW", CustomNtwDcl, false},
    {"NV_LOG", gen_nv_log_freerun, false},
    {"EVENT_MGR", gen_event_mgr_process_call, false},
    {"EVENT_STAT", gen_event_stat_call, false},
    {"MIL", gen_mil_flash_call, false},
    {"DM25_MSG", gen_dm25_process_call, false},
    {"DM7_30_MSG", gen_dm30_process_call, false},
    {"J1939_DMA", gen_dma_process_call, false},
    {"CO_IC4730", gen_co_ignition_freerun, false},
    {"AI_INTRVL", check_ai_intrvl_count, false},
    {"AI_INTRVL", note_ai_intrvl_filt_size, false},
    {"AI_INTRVL", check_ai_intrvl_interval, false},
    {"SPI_RD", gen_spi_rd_freerun, false},
    {"SPI_WR", gen_spi_wr_freerun, false},
    {"JV_RTD_8C", gen_remote_node_freerun_rtd, true},
    {"JV_TC_8C", gen_remote_node_freerun_tc, true},
    {"JV_AIO_10C", gen_remote_node_freerun_aio, true},
    {"JV_BI_16C", gen_remote_node_freerun_bi, true},
    {"JV_BO_16C", gen_remote_node_freerun_bo, true},
    {"TCP_P", gen_tcp_p_freerun, false},
    {"RTC", gen_rtc_freerun, false},
    {"ZEPH_ETH_CFG", gen_sntp_freerun, false},
    {"UDS_SVC_27", gen_uds_svc_27_freerun, false},
    {"SYS_INFO", gen_sys_info_freerun, false},
};

// Definitions with initializers go to f_ram and declarations go to f_hdr. The emitted block adds
// up the microseconds since its last pass. Once the total reaches 1000UL*1000UL, which is
// 1,000,000 µs or one second, it runs the periodic calls, refreshes both 13-entry histograms and
// resets the total. A pending FPGATrigReset is served and cleared on every pass.
void write_histograms(out_file& f) {
  for (const char* line : {"INTEGER TempHist[13];\n", "INTEGER FPGATempHist[13];\n"}) {
    f_ram.put(line);
    f_hdr.put(line);
  }
  f_ram.print("VLBOOLEAN FPGATrigReset=FALSE;\n");
  f_hdr.print("VLBOOLEAN FPGATrigReset;\n");
  f_ram.print("VLBOOLEAN FPGAResetState=FALSE;\n");
  f_hdr.print("VLBOOLEAN FPGAResetState;\n");
  for (const char* line :
       {"{\n", "   static uint32 lastAppTimeStamp=0;\n", "   static uint32 deltaAppTime_us=0;\n",
        "   deltaAppTime_us += GetClockTime_diff_uS(&lastAppTimeStamp);\n",
        "   if(deltaAppTime_us>= (1000UL * 1000UL))\n", "   {\n", "      FPGARetentionHistogram_Periodic1Sec();\n",
        "      FPGARetentionAlgorithm_Periodic1Sec();\n", "      ElectronicsTempHistoryHistogram_Periodic1Sec();\n",
        "      ElectronicsTempHistoryAlgorithm_Periodic1Sec();\n",
        "      TemperatureHistogram_ElectronicsTempHistory_Get(NULL,0,(uint32_T*)TempHist, 13);\n",
        "      ActelFPGAFlashRetention_FPGAFlashRetention_Get(NULL, 0,(uint32_T*)FPGATempHist, 13,NULL,0,NULL);\n",
        "      deltaAppTime_us = 0;\n", "      FPGAResetState=(VLBOOLEAN)MemRetention_Reset_State();\n", "   }\n",
        "   if(FPGATrigReset==TRUE)\n", "   {\n", "      MemRetention_Reset_Request();\n", "      FPGATrigReset=FALSE;\n",
        "   }\n", "}\n"})
    f.put(line);
}

}  // namespace

// The file-level state lives across generations, so this must run before each one. Otherwise
// counts, the stored interval and the asked-password flags would carry over. ai_intrvl_table is
// not touched here.
void reset_freerun_pieces() {
  ai_intrvl_channels = ai_intrvl_instances = 0;
  first_interval.clear();
  interval_seen = false;
  spi_rd_asked = spi_wr_asked = false;
  dab_handles_declared = false;
}

// The limit check comes before the increment, so the call that would exceed max_ai_intrvl ends
// generation. The channel and its filter size are stored at parallel positions, each table
// advancing its own count.
void note_ai_intrvl_channel(ust_block* b, int channel) {
  if (ai_intrvl_channels >= max_ai_intrvl) too_many_ai_intrvl();
  ++ai_intrvl_channels;
  ai_intrvl_table.channel[static_cast<size_t>(ai_intrvl_table.channel_count++)] = channel;
  ai_intrvl_table.filt_size[static_cast<size_t>(ai_intrvl_table.filt_size_count++)] = filter_size(b);
}

// Any type other than SPI_RD uses the write flag.
void ask_spi_password_once(ust_block* b) {
  const std::string type = b->type();
  bool& asked = type == "SPI_RD" ? spi_rd_asked : spi_wr_asked;
  if (asked) return;
  asked = true;
  ask_block_password(type, b->name, block_password(type));
}

// Emits the process handle, a start routine that creates and resumes the process, and a kill step
// into f_kill. It then writes the body of the process. The block pieces land inside while(1) but
// after the CheckSIOControlPrams branch closes, so they run on every 5 ms pass.
void write_freerun_thread(ust_block* card) {
  const char* c = card->cname.c_str();
  out_file& f = f_vlsp;
  f_hdr.print("extern VLOS_PROCESSID _%spid;\n", c);
  f_ram.print("VLOS_PROCESSID _%spid;\n", c);
  freerun_thread_request = 1;
  f_hdr.print("extern void _RGStartsFreerunThread(void);\n");
  f.print("void _RGStartsFreerunThread()\n");
  f.print("{\n");
  // Creation and resumption happen in one expression, and the new id is stored in _<cname>pid. The
  // stack size is REGIONSIZE+512.
  f.print("   VLOS_ResumeProcess(_%spid=VLOS_CreateProcess((VLOS_PROCESS)", c);
  f.print("%s,REGIONSIZE+512,prio_COMMUNICATIONS,\"_%s\",0));\n", c, c);
  f.print("}\n");
  f_hdr.print("extern VLOS_PROCESS   %s(void *pParam);\n", c);
  // Killing is skipped when the process id is not above 0.
  f_kill.print("   if (_%spid > 0)\n", c);
  f_kill.print("      VLOS_KillProcess(_%spid);\n", c);

  // Waits 100 ms once, then loops every 5 ms; every 82nd pass re-checks the
  // serial ports' control parameters.
  f.print("\n/*      ****CheckSIOControlPrams PROCESS****       */\n");
  f.print("VLOS_PROCESS %s(void *pParam)\n", c);
  for (const char* line : {"   {\n", "      int ControlDelay, ti1;\n\n", "      VLOS_SleepMillisec(100);\n",
                           "      ControlDelay = 0;\n", "      while(1)\n", "      {\n",
                           "         VLOS_SleepMillisec(5);\n", "         if(ControlDelay++ > 80)\n", "         {\n",
                           "            ControlDelay = 0;\n"})
    f.put(line);
  // Still inside the ControlDelay branch opened above; the brace printed next closes it.
  f.print("            CheckSIOControlPrams(%d);\n", 0);
  f.print("         }\n");

  // Each table entry walks the whole block tree before the next entry starts. As a result, all
  // blocks of one entry precede the next entry's blocks in the loop.
  for (const auto& p : thread_pieces) for_each_block_of_type(block_tree, p.type, p.fn, p.vlsp_context ? &f : nullptr);

  // The histogram block, ProcessControlID and VLSPUpdateDone come last in each pass. The two
  // braces then close the while loop and the process function.
  write_histograms(f);
  f_hdr.print("void ProcessControlID(); \n");
  f.print("         ProcessControlID();\n");
  f.print("         VLSPUpdateDone = TRUE;\n");
  f.print("      }\n");
  f.print("   }\n");
}

void gen_status_zeph_freerun(const std::string&, ust_block* b, void*) {
  f_hdr.print("extern int SysMemAvail;\n");
  // Copies the runtime's free-memory figure into the block's RAM_AVAIL output on every pass.
  f_vlsp.print("      %s = SysMemAvail;\n", fv(b, "RAM_AVAIL"));
}

// Once all groups have run twice, the boot-security request is stored once.
void gen_boot_security_freerun(const std::string& type, ust_block* b, void* arg) {
  // The static uBootSecurityInit makes the storage request happen only once per program run, on
  // the first pass where AllRgExecutedwMMM holds. BOOT_SEC_EN TRUE requests 0; anything else
  // requests 1.
  gen_status_zeph_freerun(type, b, arg);
  out_file& f = f_vlsp;
  f.print("   {\n");
  f.print("   static uint8_t uBootSecurityInit=FALSE;\n");
  f.print("   if (AllRgExecutedwMMM&&(uBootSecurityInit==FALSE))\n");
  f.print("   {\n");
  f.print("      uBootSecurityInit = TRUE;\n");
  f.print("      if (%s==TRUE)\n", fv(b, "BOOT_SEC_EN"));
  f.print("      {\n");
  f.print("         BootFlagsRequestStorage((NativeByteVar_U)0);\n");
  f.print("      }\n");
  f.print("      else\n");
  f.print("      {\n");
  f.print("         BootFlagsRequestStorage((NativeByteVar_U)1);\n");
  f.print("      }\n");
  f.print("   }\n");
  f.print("}\n");
}

void gen_nv_log_freerun(const std::string&, ust_block* b, void*) {
  // A log switched off by a constant enable has no update routine to call.
  if (platform_io::enable_of(b, false) == platform_io::enable_kind::off) return;
  f_vlsp.print("      UpdateNvLog%s();\n", b->cname.c_str());
}

// Pre-increment: with a limit of max_ai_intrvl, block number max_ai_intrvl+1 triggers the error.
void check_ai_intrvl_count(const std::string&, ust_block*, void*) {
  if (++ai_intrvl_instances > max_ai_intrvl) too_many_ai_intrvl();
}

// The filter sizes are noted with the channels by the card walk, in pin order.
void note_ai_intrvl_filt_size(const std::string&, ust_block*, void*) {}

// The comparison is on text, so the first block also matches itself. Values equal in number but
// written differently, such as "10" and "10.0", are rejected.
void check_ai_intrvl_interval(const std::string&, ust_block* b, void*) {
  const std::string interval = fv(b, "INTERVAL");
  if (!interval_seen) {
    interval_seen = true;
    first_interval = interval;
  }
  if (interval != first_interval) {
    con("\n\n");
    con("ERROR: INTERVAL input on all AI_INTRVL blocks must be the same value.");
    con("\n\n");
    coder_exit(2);
  }
}

// On TRIGGER's rising edge: BYTES bytes from the EEPROM address into RETURN.
void gen_spi_rd_freerun(const std::string&, ust_block* b, void*) {
  // The password is asked before the device check, so even a block with no EEPROM prompts.
  ask_spi_password_once(b);
  const char* ee = spi_eeprom(b);
  if (!ee) return;
  out_file& f = f_vlsp;
  // TRIG_NEXT is cleared every pass and set only on the pass the read runs, making it a one-pass
  // pulse. TRIG_TMP remembers TRIGGER until TRIGGER falls, so the read runs once per rising edge.
  f.print(" %s=FALSE;\n", fv(b, "TRIG_NEXT"));
  f.print(" if(%s&&!%s)\n", fv(b, "TRIGGER"), fv(b, "TRIG_TMP"));
  f.print(" {\n");
  f.print("    %s=%s;\n", fv(b, "TRIG_TMP"), fv(b, "TRIGGER"));
  // Reads BYTES bytes into the loop's int ti1. The shift of (4-BYTES)*8 bits then moves them down;
  // BYTES=2 shifts by 16.
  f.print("   EE_Read(%s, WAIT , (uint32)%s, (uint8*) &ti1, %s);\n", ee, fv(b, "REGISTER"), fv(b, "BYTES"));
  f.print("    %s=(ti1>>((4-%s)*8));\n", fv(b, "RETURN"), fv(b, "BYTES"));
  f.print("    %s=TRUE;\n", fv(b, "TRIG_NEXT"));
  f.print(" }\n");
  f.print(" if(!%s)\n", fv(b, "TRIGGER"));
  f.print(" %s=FALSE;\n", fv(b, "TRIG_TMP"));
}

// On TRIGGER's rising edge: the last BYTES bytes of DATA to the EEPROM.
void gen_spi_wr_freerun(const std::string&, ust_block* b, void*) {
  ask_spi_password_once(b);
  const char* ee = spi_eeprom(b);
  if (!ee) return;
  out_file& f = f_vlsp;
  const char* bytes = fv(b, "BYTES");
  f.print("    %s=FALSE;\n", fv(b, "TRIG_NEXT"));
  // The generated code also refuses to write when BYTES is above 4.
  f.print(" if((%s&&!%s)&&(%s<=4))\n", fv(b, "TRIGGER"), fv(b, "TRIG_TMP"), bytes);
  f.print(" {\n");
  f.print("    %s=%s;\n", fv(b, "TRIG_TMP"), fv(b, "TRIGGER"));
  f.print("        ti1=%s;\n", fv(b, "DATA"));
  // The source pointer starts 4-BYTES bytes into ti1; BYTES=1 starts at offset 3 and writes one
  // byte. EE_Write's return goes to STATUS, and the register is cast to uint16 here but to uint32
  // in the read.
  f.print("    %s=EE_Write(%s, WAIT , (uint16)%s, (uint8*) (((uint8*)&ti1)+(4-%s)), %s);\n", fv(b, "STATUS"), ee,
          fv(b, "REGISTER"), bytes, bytes);
  f.print("    %s=TRUE;\n", fv(b, "TRIG_NEXT"));
  f.print(" }\n");
  f.print(" if(!%s)\n", fv(b, "TRIGGER"));
  f.print(" {\n");
  f.print("    %s=FALSE;\n", fv(b, "TRIG_TMP"));
  f.print(" }\n");
}

// A remote address with a connected byte follows the inputs at every pass.
void gen_tcp_p_freerun(const std::string&, ust_block* b, void*) {
  // No line is emitted unless at least one octet is linked. Unlinked octets then use their
  // constant text, or 0 when empty. RMT_IP_1 is the top byte, so 10,0,0,5 gives
  // (10<<24)+(0<<16)+(0<<8)+5.
  if (!linked(b, "RMT_IP_1") && !linked(b, "RMT_IP_2") && !linked(b, "RMT_IP_3") && !linked(b, "RMT_IP_4"))
    return;
  f_vlsp.print("         PentEthPortIP[%d]=(%s<<24)+(%s<<16)+(%s<<8)+%s;\n", b->net_table_index(), n(b, "RMT_IP_1"),
               n(b, "RMT_IP_2"), n(b, "RMT_IP_3"), n(b, "RMT_IP_4"));
}

void gen_rtc_freerun(const std::string&, ust_block* b, void*) {
  out_file& f = f_vlsp;
  ust_fld* en = find_block_field(b, "B_ENABLE");
  // A B_ENABLE field with a source is linked, and the whole clock code is then wrapped in if
  // (value == TRUE). An unlinked constant that is not true stops generation only when
  // ram_opt_dummies is set. Otherwise, as with a missing field, the code is emitted unwrapped.
  const bool wrapped = en && en->src;
  if (!wrapped && en && !is_true_text(en->value) && ram_opt_dummies) {
    con("Error on block: %s.  Do not use B_ENABLE constant FALSE with EQEL.\n", b->name.c_str());
    coder_exit(2);
  }
  if (wrapped) f.print("if (%s == TRUE)  {\n", en->value.c_str());
  for (const char* line : {"{\n", "   extern void MyRTC_PeriodicTask(void);\n", "   MyRTC_PeriodicTask();\n", "}\n"})
    f.put(line);

  // The clock is read every 200 ms.
  f.print("{\n");
  f.print("   extern NativeError_S MyRTC_GetClockIntegrityStatus(VLBOOLEAN * pu8ClockIntegrity);\n");
  f.print("   extern NativeError_S MyRTC_GetTime(INTEGER* hour,INTEGER* min,INTEGER* sec,INTEGER* year,INTEGER* mon,"
          "INTEGER* mday,INTEGER* wday,float* tzone,struct time_event* tod);\n");
  // The statics sit in their own C block, so each RTC block gets its own timer. The 200000UL
  // threshold is 200 ms. FAULT is ORed with both call results, so a set bit is not cleared by this
  // code.
  f.print("   static uint32 lastAppTimeStamp=0;\n");
  f.print("   static uint32 deltaAppTime_us=0;\n");
  f.print("   deltaAppTime_us += GetClockTime_diff_uS(&lastAppTimeStamp);\n");
  f.print("if(deltaAppTime_us>=200000UL)\n");
  f.print("{\n");
  f.print("   float tempTZ;\n");
  f.print("   tempTZ=%s;\n", fv(b, "TIME_ZONE"));
  f.print("   deltaAppTime_us=0;\n");
  f.print("   %s |=MyRTC_GetClockIntegrityStatus(&%s);\n", fv(b, "FAULT"), fv(b, "FAULT"));
  f.print("   %s |=MyRTC_GetTime(&%s,&%s,&%s,&%s,&%s,&%s,&%s,&tempTZ,&%s);\n", fv(b, "FAULT"), fv(b, "HOURS"),
          fv(b, "MINUTES"), fv(b, "SECONDS"), fv(b, "YEARS"), fv(b, "MONTHS"), fv(b, "DAYS"), fv(b, "DAYOFWEEK"),
          fv(b, "TOD"));
  f.print("}\n");

  // Each request sets the clock once on its rising edge.
  const rtc_inputs in = rtc_set_inputs(b);
  // Each memory variable is TRUE while its request is low. On the first pass the request is high,
  // the memory is cleared and the setter runs; it runs again only after the request drops and
  // rises again. For example, with SET_SEC held high for five passes, set_seconds runs on the
  // first pass only.
  for (const rtc_set& s : rtc_sets) {
    f.print("   if (%s)\n", fv(b, s.request));
    f.print("      {\n");
    f.print("      if (%s)\n", fv(b, s.memory));
    f.print("         {\n");
    f.print("         %s = FALSE;\n", fv(b, s.memory));
    rtc_set_call(f, s, in, 9);
    f.print("         }\n");
    f.print("      }\n");
    f.print("   else\n");
    f.print("      %s = TRUE;\n", fv(b, s.memory));
  }

  // RST sets the clock from all entered values.
  f.print("   if (%s)\n", fv(b, "RST"));
  f.print("      {\n");
  f.print("      if (%s)\n", fv(b, "RST_TEMP"));
  f.print("         {\n");
  f.print("         init_rtc();\n");
  f.print("            {\n");
  f.print("            %s = FALSE;\n", fv(b, "RST_TEMP"));
  for (const rtc_set& s : rtc_sets) rtc_set_call(f, s, in, 12);
  f.print("            }\n");
  f.print("         }\n");
  f.print("      }\n");
  f.print("   else\n");
  f.print("      {\n");
  f.print("      %s = TRUE;\n", fv(b, "RST_TEMP"));
  f.print("      }\n");
  f.print("}\n");
  // Closes the B_ENABLE wrapper opened above.
  if (wrapped) f.print("}\n");
}

// The SNTP client: takes over a new configuration on SNTP_SET's rising
// edge, sends a version 4 client request when the rate has elapsed, and
// sets the clock from an answer of the configured server.
void gen_sntp_freerun(const std::string&, ust_block* b, void*) {
  out_file& f = f_vlsp;
  // The block's network table index is used as the device number for devtab, the PentEthPort
  // arrays and every VURE_dev call.
  const int p = b->net_table_index();
  for (const char* line :
       {"{\n", "   static uint32 lastAppTimeStamp=0;\n", "   static uint32 deltaAppTime_us=0;\n",
        "   static uint8 SNTPsent=0;\n", "   static uint8 initSNTP=0;\n", "   static uint8 KissODeath=0;\n",
        "   int ct;\n", "   int Size;\n", "   struct sockaddr sPtr;\n", "   Size = sizeof(struct sockaddr);\n"})
    f.put(line);
  // The defines go to the header, not into the loop, so they come before any use in the loop text.
  f_hdr.print("     #define SNTP_MAX_DATA_LEN 48\n");
  for (const char* line : {"   uint8 u8Request[SNTP_MAX_DATA_LEN];\n", "   if(initSNTP==FALSE)\n", "   {\n",
                           "      initSNTP=TRUE;\n", "   }\n",
                           "   deltaAppTime_us += GetClockTime_diff_uS(&lastAppTimeStamp);\n"})
    f.put(line);

  // A new configuration.
  f.print("   if(((%s==TRUE)&&(%s==FALSE))&&(SNTPsent==FALSE))\n", fv(b, "SNTP_SET"), fv(b, "P_S_SNTP"));
  f.print("   {\n");
  f.print("      %s=%s;\n", fv(b, "SNTP_ENABLED"), n(b, "SNTP_ENABLE"));
  f.print("      %s=%s;\n", fv(b, "SNTP_TIMEOUT_RD"), n(b, "SNTP_TIMEOUT"));
  f.print("      %s=%s;\n", fv(b, "SNTP_RATE_RD"), n(b, "SNTP_RATE"));
  f.print("      deltaAppTime_us = (%s*(1000UL * 1000UL));\n", fv(b, "SNTP_RATE_RD"));
  f.print("      PentEthPortIP[%d]=(%s<<24)+(%s<<16)+(%s<<8)+%s;\n", p, n(b, "SNTP_IP1"), n(b, "SNTP_IP2"),
          n(b, "SNTP_IP3"), n(b, "SNTP_IP4"));
  f.print("      PentEthPortNum[%d]=123;\n", p);
  f.print("      udpUpdate(&devtab[%d]);\n", p);
  f.print("      %s=PentEthPortIP[%d];\n", fv(b, "SNTP_ADDR"), p);
  f.print("      KissODeath=FALSE;\n");
  f.print("      %s=FALSE;\n", fv(b, "SNTP_FAULT"));
  f.print("      %s=TRUE;\n", fv(b, "P_S_SNTP"));
  f.print("   }\n");

  // A request when the rate has elapsed.
  f.print("   if((((deltaAppTime_us>= (%s*(1000UL * 1000UL)))&&(%s==TRUE)))&&(SNTPsent==FALSE))\n",
          fv(b, "SNTP_RATE_RD"), fv(b, "SNTP_ENABLED"));
  f.print("   {\n");
  f.print("      extern NativeError_S MyRTC_GetTODSeconds(uint32* tod);\n");
  f.print("      uint32 tod;\n");
  f.print("      deltaAppTime_us = 0;\n");
  f.print("      if ((KissODeath==FALSE))//don't request packet until server is changed if KOD is recieved unless it "
          "is a manual trigger\n");
  f.print("      {\n");
  // Stale datagrams are dropped so that only an answer to this request is read afterwards.
  sntp_drain(f, p, 9);
  f.print("         /*Create time request message */\n");
  f.print("         memset(u8Request,0,SNTP_MAX_DATA_LEN);\n");
  for (const char* line : {"           #define SNTP_NO_WARNING 0x00\n", "           #define SNTP_VERSION (4<<3)  /*SNTP version 4*/\n",
                           "           #define SNTP_CLIENT_MODE 0x03\n", "           #define SNTP_SERVER_MODE 0x04\n",
                           "           #define SNTP_RECEIVE_TIME_OFST 32\n",
                           "           #define SNTP_TRANSMIT_TIME_OFST 40\n", "           #define SNTP_STRATUM_BYTE  1\n",
                           "           #define SNTP_KISS_DEATH  0\n"})
    f_hdr.put(line);
  f.print("         /*Set SNTP version on 4 and SNTP mode on client.Indicate that there is no warnings too */\n");
  // The first byte is SNTP_NO_WARNING | (4<<3) | 3. The local seconds are stored most significant
  // byte first in bytes 40 to 43.
  f.print("         u8Request[0]=(SNTP_NO_WARNING | SNTP_VERSION | SNTP_CLIENT_MODE);\n");
  f.print("         MyRTC_GetTODSeconds(&tod);\n");
  f.print("         u8Request[SNTP_TRANSMIT_TIME_OFST]=(uint8)(tod>>24);\n");
  f.print("         u8Request[SNTP_TRANSMIT_TIME_OFST+1]=(uint8)(tod>>16);\n");
  f.print("         u8Request[SNTP_TRANSMIT_TIME_OFST+2]=(uint8)(tod>>8);\n");
  f.print("         u8Request[SNTP_TRANSMIT_TIME_OFST+3]=(uint8)(tod);\n");
  f.print("         VURE_devWrite(%d,(char*)&u8Request, SNTP_MAX_DATA_LEN);\n", p);
  f.print("         SNTPsent=TRUE;\n");
  f.print("      }\n");
  f.print("   }\n");
  // Clears the edge memory once SNTP_SET falls, so the next rising edge is seen.
  f.print("   if(%s==FALSE)\n", fv(b, "SNTP_SET"));
  f.print("   {\n");
  f.print("      %s=FALSE;\n", fv(b, "P_S_SNTP"));
  f.print("   }\n");

  // The answer.
  f.print("   if(SNTPsent==TRUE)\n");
  f.print("   {\n");
  f.print("      uint32 sntp_address=0;\n");
  f.print("      VURE_devControl(%d, TCTIMEOUT,1, 0); //read must timeout\n", p);
  f.print("      ct = VURE_devRecvfrom(%d, (char *)&u8Request, SNTP_MAX_DATA_LEN, 0, &sPtr, &Size);\n", p);
  f.print("      if ((ct != READTIMEOUT) && (ct != SYSERR)&& (ct == SNTP_MAX_DATA_LEN))\n");
  f.print("      {\n");
  f.print("         sntp_address=(sPtr.sa_data[2]<<24)+(sPtr.sa_data[3]<<16)+(sPtr.sa_data[4]<<8)+(sPtr.sa_data[5]);"
          "\n");
  f.print("         if (((u8Request[0]&(SNTP_VERSION | SNTP_SERVER_MODE)) == (SNTP_VERSION | SNTP_SERVER_MODE))&&("
          "(uint32)%s==sntp_address))\n",
          fv(b, "SNTP_ADDR"));
  f.print("         {\n");
  f.print("            extern NativeError_S MyRTC_SetTODTODSeconds(uint32 tod);\n");
  f.print("            uint32 tod,todfast;\n");
  f.print("            if (u8Request[SNTP_STRATUM_BYTE] == SNTP_KISS_DEATH)\n");
  f.print("            {\n");
  f.print("               KissODeath=TRUE;\n");
  f.print("               %s=TRUE;\n", fv(b, "SNTP_FAULT"));
  f.print("               SNTPsent=FALSE;\n");
  f.print("            }\n");
  f.print("            else\n");
  f.print("            {\n");
  // Seconds come from bytes 40 to 43 and the fraction from bytes 44 to 47. A fraction above one
  // half adds one second; 0xC0000000, for example, is 0.75 and rounds up.
  f.print("               tod=(uint32)(((uint32)u8Request[SNTP_TRANSMIT_TIME_OFST]<<24)+((uint32)u8Request[SNTP_"
          "TRANSMIT_TIME_OFST+1]<<16)+((uint32)u8Request[SNTP_TRANSMIT_TIME_OFST+2]<<8)+((uint32)u8Request[SNTP_"
          "TRANSMIT_TIME_OFST+3]));\n");
  f.print("               todfast=(uint32)(((uint32)u8Request[SNTP_TRANSMIT_TIME_OFST+4]<<24)+((uint32)u8Request["
          "SNTP_TRANSMIT_TIME_OFST+5]<<16)+((uint32)u8Request[SNTP_TRANSMIT_TIME_OFST+6]<<8)+((uint32)u8Request["
          "SNTP_TRANSMIT_TIME_OFST+7]));\n");
  f.print("               if(((float)todfast/(float)0xffffffff)>0.5)\n");
  f.print("               {\n");
  f.print("                  tod+=1;\n");
  f.print("               }\n");
  f.print("               MyRTC_SetTODTODSeconds(tod);\n");
  f.print("               deltaAppTime_us = 0;\n");
  f.print("               SNTPsent=FALSE;\n");
  f.print("               KissODeath=FALSE;\n");
  f.print("               %s=FALSE;\n", fv(b, "SNTP_FAULT"));
  f.print("            }\n");
  f.print("         }\n");
  f.print("      }\n");
  // The timer was zeroed when the request was sent, so the timeout counts from the send. On expiry
  // the timer is preset to the timeout, and the next request then waits only the rest of the rate.
  // A timeout of 5 with a rate of 60 retries 55 s later.
  f.print("      else if(deltaAppTime_us>= (%s*(1000UL * 1000UL)))\n", fv(b, "SNTP_TIMEOUT_RD"));
  f.print("      {\n");
  f.print("         %s=TRUE;\n", fv(b, "SNTP_FAULT"));
  f.print("         deltaAppTime_us = (%s*(1000UL * 1000UL));\n", fv(b, "SNTP_TIMEOUT_RD"));
  f.print("         SNTPsent=FALSE;\n");
  f.print("      }\n");
  f.print("   }\n");
  // No request outstanding: whatever waits on the port is dropped.
  f.print("   else\n");
  f.print("   {\n");
  sntp_drain(f, p, 9);
  f.print("   }\n");
  f.print("}\n");
}

void gen_uds_svc_27_freerun(const std::string&, ust_block* b, void*) {
  out_file& f = f_vlsp;
  f.print("{\n");
  // LOCKED is TRUE only when UDS_checkSecurity returns nonzero while UDS_Temp_security is FALSE.
  // UDS_SecurityTimer is called on every pass with TIME_OUT.
  f.print("  if((UDS_checkSecurity()!=0)&&(UDS_Temp_security==FALSE))\n");
  f.print("  {\n");
  f.print("     %s=TRUE;\n", fv(b, "LOCKED"));
  f.print("  }\n");
  f.print("  else\n");
  f.print("  {\n");
  f.print("     %s=FALSE;\n", fv(b, "LOCKED"));
  f.print("  }\n");
  f.print("  UDS_SecurityTimer(%s);\n", fv(b, "TIME_OUT"));
  f.print("}\n");
}

// Prints the definitions only if a SYS_INFO block set the flag since the last call. Clearing the
// flag makes repeated calls print them once.
void write_dab_handles(int lock_io_handle, int save_val_handle) {
  if (!dab_handles_declared) return;
  dab_handles_declared = false;
  f_ram.print("const int LockIoDABHandle = %d;\n", lock_io_handle);
  f_ram.print("const int SaveValDABHandle = %d;\n", save_val_handle);
}

// The I/O lock and value-saving requests of the service tool. A request
// through a serial or TCP link needs the client's write token and security
// level; one through no link comes from the controller itself.
void gen_sys_info_freerun(const std::string&, ust_block* b, void*) {
  // Tells write_dab_handles to define the two handles that these header lines declare extern.
  dab_handles_declared = true;
  f_hdr.print("extern const int LockIoDABHandle;\n");
  f_hdr.print("extern const int SaveValDABHandle;\n");
  const char* const pairs[][2] = {
      {"extern struct QU_TCP_SOCKET_TYPE* pLockIoDABQUTcpPort;\n", "struct QU_TCP_SOCKET_TYPE* pLockIoDABQUTcpPort = 0;\n"},
      {"extern struct QU_TCP_SOCKET_TYPE* pSaveValDABQUTcpPort;\n", "struct QU_TCP_SOCKET_TYPE* pSaveValDABQUTcpPort = 0;\n"},
      {"extern QUSerialPortType* pLockIoDABQUSerialPort;\n", "QUSerialPortType* pLockIoDABQUSerialPort = 0;\n"},
      {"extern QUSerialPortType* pSaveValDABQUSerialPort;\n", "QUSerialPortType* pSaveValDABQUSerialPort = 0;\n"},
      {"extern VLBOOLEAN Quillane_Save_Values;\n", "VLBOOLEAN Quillane_Save_Values = FALSE;\n"}};
  // Each pair puts the extern declaration into the header and the zero- or FALSE-initialised
  // definition into f_ram.
  for (const auto& p : pairs) {
    f_hdr.put(p[0]);
    f_ram.put(p[1]);
  }
  out_file& f = f_vlsp;
  const char* l = fv(b, "LOCK_IO_DAB");
  f.print("{\n");
  // A value of 1 is a pending lock request. The serial port is tested first, so when both pointers
  // are set the serial one decides. If the token or security check fails, or _SYS_INFO_LOCK_PER is
  // not TRUE, the request stays at 1 and is tried again on the next pass. With no link, the lock
  // is set when allowed and -1 is written otherwise.
  f.print("  if(%s==1)\n", l);
  f.print("  {\n");
  for (const char* link : {"Serial", "Tcp"}) {
    const bool serial = link[0] == 'S';
    f.print(serial ? "     if(pLockIoDABQU%sPort)\n" : "     else if(pLockIoDABQU%sPort)\n", link);
    f.print("     {\n");
    f.print("        if((pLockIoDABQU%sPort->changeToken >= READ_WRITE)&&(pLockIoDABQU%sPort->securityLevel>="
            "SecurityServiceUser))\n",
            link, link);
    f.print("        {\n");
    f.print("           if (_SYS_INFO_LOCK_PER==TRUE)\n");
    f.print("           {\n");
    f.print("              SetIOLock();\n");
    f.print("              %s=0;\n", l);
    f.print("              pLockIoDABQU%sPort=0;\n", link);
    f.print("           }\n");
    f.print("        }\n");
    f.print("     }\n");
  }
  f.print("     else\n");
  f.print("     {\n");
  f.print("        if (_SYS_INFO_LOCK_PER==TRUE)\n");
  f.print("        {\n");
  f.print("           SetIOLock();\n");
  f.print("           %s=0;\n", l);
  f.print("        }\n");
  f.print("        else\n");
  f.print("        {\n");
  f.print("           %s=-1;\n", l);
  f.print("        }\n");
  f.print("     }\n");
  f.print("  }\n");

  const char* s = fv(b, "SAVE_VAL_DAB");
  // A linked save request that passes the check writes the EEPROM and clears both the request and
  // the port pointer. One that fails gets -1. An unlinked request always saves; the indent strings
  // only align the text.
  f.print("  if(%s==1)\n", s);
  f.print("  {\n");
  for (const char* link : {"Serial", "Tcp"}) {
    const bool serial = link[0] == 'S';
    const char* indent = serial ? "           " : "              ";
    f.print(serial ? "     if(pSaveValDABQU%sPort)\n" : "     else if(pSaveValDABQU%sPort)\n", link);
    f.print("     {\n");
    f.print("        if((pSaveValDABQU%sPort->changeToken >= READ_WRITE)&&(pSaveValDABQU%sPort->securityLevel>="
            "SecurityWriteControlInfo))\n",
            link, link);
    f.print("        {\n");
    f.print("%supdate_ee();\n", indent);
    f.print("%s%s=0;\n", indent, s);
    f.print("%spSaveValDABQU%sPort=0;\n", indent, link);
    f.print("        }\n");
    f.print("        else\n");
    f.print("        {\n");
    f.print("           %s=-1;\n", s);
    f.print("        }\n");
    f.print("     }\n");
  }
  f.print("     else\n");
  f.print("     {\n");
  f.print("        update_ee();\n");
  f.print("        %s=0;\n", s);
  f.print("     }\n");
  f.print("  }\n");
  // Quillane_Save_Values is a separate trigger for the same save, and the generated code clears it
  // after one update_ee.
  f.print("  if(Quillane_Save_Values==TRUE)\n");
  f.print("  {\n");
  f.print("     update_ee();\n");
  f.print("     Quillane_Save_Values=FALSE;\n");
  f.print("  }\n");
  f.print("}\n");
}
