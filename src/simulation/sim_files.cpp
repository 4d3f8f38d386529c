// The simulation library's interface files: tmp_sim.cpp, tmp_sim.h, the two
// signal tables and the TMP_INIT prologue of the generated C files.
#include "simulation/sim_files.h"

#include <string>

#include "blocks/egd.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/nt_cpu_standin.h"
#include "core/platform.h"
#include "core/util.h"
#include "simulation/sim_copy.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"
#include "simulation/simulation.h"

// These five are named output files opened by init_sim_files and closed in finish_sim_files.
out_file f_sim_cpp, f_copy, f_sim_h, f_itab, f_otab;
// Temporary pieces: each is filled out of order and later appended, and closed, into its target by
// append_sim_piece.
out_file f_sim1, f_sim2, f_simR, f_simT, f_simH1, f_simH2, f_simC1, f_simC2, f_simC3, f_simC4;
// Its value when finish_sim_files runs is written as NUMREADWRITES, which the generated zun_init
// uses in the snapshot length.
int sim_word_count = 0;

// A temporary that cannot be opened is reported by name and stops the coder with exit status 2.
void open_sim_piece(out_file& piece, const char* name) {
  if (!open_tmpfile(piece)) {
    con("Error In Open Tmpfile %s", name);
    coder_exit(2);
  }
}

// The piece is closed once copied, so nothing may be written to it after this call.
void append_sim_piece(out_file& target, out_file& piece) {
  append_file(target, piece);
  close_tmpfile(piece);
}

void reset_simulation_state() {
  sim_word_count = 0;
  reset_sim_blocks();
}

namespace {

// Reports failure with the same message and exit status as open_sim_piece, and announces each file
// that is created.
void open_sim_file(out_file& f, const char* name) {
  if (!open_output_file(f, name)) {
    con("Error In Open Tmpfile %s", name);
    coder_exit(2);
  }
  con("Creating %s\n", name);
}

// A first-time flag: its definition, its C++ declaration and its C declaration.
void first_time_flag(const char* name, bool cpp_before_hdr) {
  f_init.print("int %s = 1;\n", name);
  // The C++ side uses extern "C" so the name links, unmangled, to the plain C definition in
  // f_init.
  if (cpp_before_hdr) {
    f_sim_cpp.print("extern \"C\" int %s;\n", name);
    f_hdr.print("extern int %s;\n", name);
  } else {
    f_hdr.print("extern int %s;\n", name);
    f_sim_cpp.print("extern \"C\" int %s;\n", name);
  }
}

// extern "C" plus dllexport lets the simulator find each function in the library by its plain
// name.
void export_proto(const char* signature) { f_sim_cpp.print("extern \"C\" __declspec( dllexport ) %s;\n", signature); }

// Types, constants and setup structures shared by the generated C files and tmp_sim.cpp.
void sim_h_head() {
  lines(f_sim_h, {"#define htons(x) x", "typedef unsigned short uint16;", "typedef unsigned long uint32;",
                  "typedef long int32;", "typedef unsigned int VLBOOLEAN;", "#define REAL float",
                  "#include \"ScTurbineSpeed.h\"", "#include \"ScActuator.h\"", "#define INVALID_SEQ_NUM 0x5a5a",
                  "#define CPU_A 0", "#define CPU_B 1", "#define CPU_C 2", "#define LEFT 0", "#define ME 1",
                  "#define RIGHT 2", "#define V_NOT_SAME 0", "#define V_SAME 1", "#define V_ABORT 2",
                  "#define EXIT 0x3456", "#define INITGO 0x1234", "#define INITNO_GO 0x5678", "#define RDV_DONE 0x3355",
                  "#define RDV_HERE 0x5566", "#define UNIT_IN_SYNC (short )1", "#define UNIT_OUT_SYNC (short )0xfffe",
                  "#define STAT_INIT_VAL (short )0", "", "typedef struct _LLSetup", "   {", "   int* error;",
                  "   BOOLEAN* run_ptr;", "   int num_rungs;", "   } _LLSetup;", "", "#define LONDATASIZE 10",
                  "typedef struct _LonBuffer", "   {", "   int data[LONDATASIZE];", "   int msg_type;", "   int index;",
                  "   } _LonBuffer;", "extern HANDLE LonBufferHandle;", "extern PBYTE LonBufferPointer;",
                  "extern char* LonBufferName;", "", "typedef struct _ModbusSetup", "   {", "   int* port;",
                  "   int* unit;", "   int* format;    // ASCII 1, RTU 2", "   int* mdflags;", "   VLBOOLEAN* dout;",
                  "   int dout_offset;", "   int dout_length;", "   VLBOOLEAN* din;", "   int din_offset;",
                  "   int din_length;", "   uint16* ain;", "   int ain_offset;", "   int ain_length;", "   uint16* reg;",
                  "   int reg_offset;", "   int reg_length;", "   int* ecnt;      // error count",
                  "   int* tcnt;      // transaction count", "   int* ernum;     // error number", "   int modnum;",
                  "   char identifier[51];", "   const struct devsw* devtab;", "   int port_num;", "   } _ModbusSetup;",
                  "", "typedef struct _ModMstrSetup", "   {", "   BOOLEAN* dout;", "   int dout_offset;",
                  "   int dout_length;", "   BOOLEAN* din;", "   int din_offset;", "   int din_length;",
                  "   uint16* ain;", "   int ain_offset;", "   int ain_length;", "   uint16* reg;", "   int reg_offset;",
                  "   int reg_length;", "   unsigned int* status;", "   int cycle;", "   int timer;", "   int timeout;",
                  "   int* s_unit;", "   char identifier[51];", "   int port_num;", "   } _ModMstrSetup;", "",
                  "typedef struct _ModMstrData", "   {", "   char name[51];", "   int baseMasterNumber;",
                  "   int portNumber;", "   int repeatNumber;", "   int totalRepeats;", "   BOOLEAN onlyRepeat;",
                  "   } _ModMstrData;", ""});
}

// Struct layouts written into tmp_sim.cpp ahead of the extern arrays of these types that
// gen_sim_interface_header declares after them.
void service_structures() {
  lines(f_sim_cpp,
        {"struct s_dbug_hdr", "   {", "   int first_var_index;", "   int last_var_index;", "   char* prompt_str;",
         "   };", "struct s_dbug_var", "   {", "   unsigned char var_type;", "   unsigned char serv_code;",
         "   BYTE mpAccessCode;", "   unsigned char* value_ptr;", "   char* prompt_str;", "   char* rg_name;", "   };",
         "struct s_tune_r_blk", "   {", "   unsigned char* RamOffset;", "   REAL lo_lim;", "   REAL hi_lim;", "   };",
         "struct s_tune_i_blk", "   {", "   unsigned char* RamOffset;", "   int lo_lim;", "   int hi_lim;", "   };",
         "struct s_quick_hdr", "   {", "   int first_var_index;", "   int last_var_index;", "   char* prompt_str;",
         "   int* hdr_enable;", "   };", "struct s_conf_blk", "   {", "   unsigned char blk_type;",
         "   unsigned char serv_code;", "   short next_blk_index;", "   short no_blk_index;",
         "   short* last_blk_index_ptr;", "   unsigned char* value_ptr;", "   char* prompt_str;",
         "   char* blknam_str;", "   unsigned char* edit_val_ptr;", "   };", "struct SecurityInfo", "   {",
         "   INTEGER SecurityNum;", "   INTEGER SecurityPwd;", "   };", "struct HmiData", "   {", "   short RdSec;",
         "   short WrSec;", "   INTEGER mr_value;", "   };", "struct _meminititem", "   {", "   int itemtype;",
         "   char* uvinitaddr;", "   char* initaddr;", "   char* ramaddr;", "   };", "struct ArrayHMI", "   {",
         "   short RdSec;", "   short WrSec;", "   float* DataVal;", "   INTEGER NumXPts;", "   VLBOOLEAN zTable;",
         "   };", "struct s_samp_tune", "   {", "   char table;", "   unsigned char* TuneAddress;",
         "   unsigned char* EnableEnterOffset;", "   };"});
}

void zun_init_text() {
  const std::string app = c_string_literal(app_basename);
  export_proto("int zun_init(BOOLEAN FirstTime, int pipe_handle, double *Cur_time)");
  lines(f_sim_cpp, {"int zun_init(BOOLEAN FirstTime, int pipe_handle, double *Cur_time)", "   {", "   int i;",
                    "   int lastSlash;", "   const char* logName = \"event.log\";", "   HMODULE imageBase;",
                    "   PIMAGE_NT_HEADERS ntHeaders;", "   PIMAGE_SECTION_HEADER section;", "",
                    "   if (Cur_time != 0)", "      CurrentTime = Cur_time;", "   ActCorrGlobOnce = FALSE;",
                    "   if (FirstTime == TRUE)", "      {", "      init_calCurves();",
                    "      allowIOAccess = &localAllowIOAccess;", "      InitializeCriticalSection(allowIOAccess);",
                    "      wts_NewMemVars();",
                    "      LonBufferHandle = CreateFileMapping(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,",
                    "                                          16*sizeof(_LonBuffer), LonBufferName);",
                    "      LonBufferPointer = (PBYTE)MapViewOfFile(LonBufferHandle, FILE_MAP_WRITE, 0, 0, 0);",
                    "      for (i=0; i<6; i++)", "         {", "         m_ipNCE[i][0] = 0;",
                    "         m_usedQuillaneIP[i] = false;", "         }", "      }", "   init_blk_ram();",
                    "   init_eeram();"});
  // For pf_zeph, InitZEPHHw runs between init_eeram and init_io.
  if (pf_zeph) f_sim_cpp.print("   InitZEPHHw();\n");
  lines(f_sim_cpp, {"   init_io();", "   init_blks();", "   if (FirstTime == TRUE)", "      {"});
  // The doubled %% comes out as %s in the generated code, so the generated snprintf appends .dll
  // to the literal made from app_basename.
  f_sim_cpp.print("      snprintf(app_name, sizeof app_name, \"%%s.dll\", %s);\n", app.c_str());
  // dll_name has 261 chars, so index 260 is its last and the terminator fits. The snapshot is the
  // .State size plus two bytes per NUMREADWRITES plus 16, and the event.log file handle is stored
  // into any debug variable whose prompt names EVENT.SIO232PORT.
  lines(f_sim_cpp,
        {"      imageBase = GetModuleHandle(app_name);", "      GetModuleFileName(imageBase, dll_name, 260);",
         "      dll_name[260] = 0;", "      lastSlash = -1;", "      for (i=0; dll_name[i] != 0; i++)",
         "         if (dll_name[i] == '\\\\')", "            lastSlash = i;",
         "      ntHeaders = ImageNtHeader(imageBase);", "      section = IMAGE_FIRST_SECTION(ntHeaders);",
         "      for (i=0; i<ntHeaders->FileHeader.NumberOfSections; i++, section++)", "         {",
         "         if (strncmp((char *)section->Name, \".State\", 6) == 0)", "            {",
         "            offsetOfStateData = section->VirtualAddress;",
         "            addressOfStatedata = (char *)imageBase + offsetOfStateData;",
         "            sizeOfStateData = section->Misc.VirtualSize;", "            break;", "            }", "         }",
         "      SnapshotFileLength=sizeOfStateData + 2*NUMREADWRITES + 16;",
         "      snapshot_buffer = (char *)malloc(SnapshotFileLength + 50);", "      // event.log beside the library",
         "      for (i=0; logName[i] != 0 && lastSlash + 1 + i < 260; i++)",
         "         dll_name[lastSlash + 1 + i] = logName[i];", "      dll_name[lastSlash + 1 + i] = 0;",
         "      filehandle = _fsopen(dll_name, \"wt\", _SH_DENYNO);",
         "      for (i=1; _dbug_var[i].var_type != 0; i++)",
         "         if (_dbug_var[i].prompt_str != NULL && strstr(_dbug_var[i].prompt_str, \"EVENT.SIO232PORT\") != NULL)",
         "            *(FILE **)_dbug_var[i].value_ptr = filehandle;", "      }", "   return 0;", "   }", "",
         "void wts_NewMemVars(void)", "", "   {"});
}

}  // namespace

// Defining TMP_INIT around the include selects the TMP_INIT branch of tmp_sim.h, whose frame is
// built from f_sim_h, f_simH1 and f_simH2.
void write_tmp_init_prologue(out_file& f) {
  lines(f, {"#define TMP_INIT", "#include \"tmp_sim.h\"", "#undef TMP_INIT", "#include <io.h>", "#include <stdio.h>",
            "#include <time.h>", "#include <stdlib.h>", "#include <float.h>", "double * CurrentTime;"});
}

// The #define ZUN_INIT_CPP around the tmp_sim.h include selects the header's first branch for
// tmp_sim.cpp.
void gen_sim_interface_header() {
  lines(f_sim_cpp,
        {"/*****************************************************************", " * zun_init.cpp",
         " * The variable declarations of the simulated controller, used in place",
         " * of the absolute addresses of its hardware.",
         " *****************************************************************/", "", "", "#ifndef SIMULATION",
         "   #define SIMULATION", "#endif", "#include <io.h>", "#include <stdio.h>", "#include <windows.h>",
         "#define INTEGER unsigned int", "#define REAL float", "typedef unsigned int        VLBOOLEAN;",
         "#include \"lli.h\"", "#include <share.h>", "#include <fcntl.h>", "#include <sys\\stat.h>",
         "#include \"Dbghelp.h\"", "void wts_NewMemVars(void);", "void wts_DelMemVars(void);",
         "extern \"C\" int num_samp_tunes;", "extern \"C\" int _NumEEREAL;", "extern \"C\" int _NumEEINTEGER;",
         "extern \"C\" int numUserBlockNames;", "extern \"C\" int numUserBlockOutputMappings;",
         "extern \"C\" char* UserBlockNames[];", "extern \"C\" char* UserBlockOutputMappings[];",
         "extern \"C\" const INTEGER num_an_tune;", "extern \"C\" const INTEGER num_an_cal;",
         "extern \"C\" const INTEGER num_int_tune;", "extern \"C\" const INTEGER num_int_cal;",
         "extern \"C\" const INTEGER num_tmr_tune;", "extern \"C\" CRITICAL_SECTION* allowIOAccess;",
         "extern \"C\" int run_ll_int(BOOLEAN *run_ptr, int num_rungs, int init_or_not);", "extern \"C\"", "   {",
         "   double *CurrentTime;", "   extern float ll_r[];", "   extern int ll_i[];", "   extern unsigned ll_b[];",
         "   extern float mr_r[];", "   extern int mr_i[];", "   extern unsigned mr_b[];", "   extern float mw_r[];",
         "   extern int mw_i[];", "   extern unsigned mw_b[];", "   extern int FT_UNIT;", "   extern int ramstart;",
         "   extern int ramend;", "   extern int const_update_a;", "   extern int const_update_b;",
         "   extern int num_ll_b;", "   extern int restart_lli;", "   extern unsigned system_has_slave;",
         "   extern unsigned interrupt_lli;", "   extern struct timer_rec ll_t[];", "   extern struct counter_rec ll_c[];",
         "   extern int pgm_switch[];", "   extern PgmInfo *PgmA;", "   extern PgmInfo *PgmB;",
         "   extern PgmInfo *CurPgm;", "   }"});
  service_structures();
  lines(f_sim_cpp,
        {"extern \"C\" struct s_conf_blk _conf_blk[];", "extern \"C\" struct s_dbug_hdr _dbug_hdr[];",
         "extern \"C\" struct s_quick_hdr _quickserv_hdr[];", "extern \"C\" struct s_quick_hdr _quickconf_hdr[];",
         "extern \"C\" struct s_samp_tune _samp_tunes[];", "extern \"C\" const struct ArrayHMI ArrayValuesHMI0[];",
         "extern \"C\" struct s_dbug_var _dbug_var[];", "extern \"C\" struct s_tune_r_blk _an_tune[];",
         "extern \"C\" struct s_tune_i_blk _int_tune[];", "extern \"C\" const char _CdrDate[];",
         "extern \"C\" struct SecurityInfo locSecurity[];", "extern \"C\" struct HmiData HmiDataVals[];",
         "extern \"C\" const int HmiDataValsRG[];", "extern \"C\" const struct _meminititem _eeinittab[];",
         "extern \"C\" const int SidZipBufferSize;", "extern \"C\" const int SidZipBuffer[];",
         "extern \"C\" FILE * filehandle;", "char app_name[261];", "char dll_name[261];  // MAX_PATH plus one",
         "char * snapshot_buffer=NULL;", "char* addressOfStatedata=NULL;", "DWORD offsetOfStateData;",
         "DWORD sizeOfStateData;", "DWORD SnapshotFileLength;", "int ActCorrGlobOnce = 0;",
         "extern \"C\" int UnAssertIOLockRequest = FALSE;", "CRITICAL_SECTION localAllowIOAccess; ",
         "HANDLE LonBufferHandle;", "PBYTE LonBufferPointer;", "char* LonBufferName = \"LonBuffer\";"});
  // One address per network adapter, 0 to 5.
  f_ram.print("char m_ipNCE[%d][100];\n", 6);
  // Defined in f_ram and declared extern "C" in tmp_sim.cpp. The six slots match zun_init's loop
  // of 6 and the index limit of 5 used by SetUsedQuillaneIP and GiveIPAddress.
  f_ram.print("BOOLEAN m_usedQuillaneIP[%d];\n", 6);
  f_ram.print("HOSTENT* m_pHostent = NULL;\n");
  f_sim_cpp.print("extern \"C\" char m_ipNCE[%d][100];\n", 6);
  f_sim_cpp.print("extern \"C\" BOOLEAN m_usedQuillaneIP[%d];\n", 6);
  f_sim_cpp.print("extern \"C\" HOSTENT* m_pHostent;\n");
  lines(f_sim_cpp, {"extern \"C\" int* m_pEgdProdPorts[];", "extern \"C\" int* m_pEgdConPorts;"});
  lines(f_hdr, {"extern int* m_pEgdProdPorts[];", "extern int* m_pEgdConPorts;", "extern int* m_pEgdUDPPorts;"});
  lines(f_sim_cpp, {"extern \"C\" int mr_i[];", "extern \"C\"", "   {", "#include \"devio.h\"", "   }",
                    "extern \"C\" const struct devsw devtab[];", "#define ZUN_INIT_CPP", "#include \"tmp_sim.h\"",
                    "#undef ZUN_INIT_CPP", "extern \"C\" _LLSetup LLSetup[5];"});
  // Each of these is exported with C linkage so the simulator can call it by name.
  for (const char* f : {"void init_calCurves()", "void init_blk_ram()", "void init_eeram()", "void init_io()",
                        "void init_fts()", "void init_zunos()", "void init_remotes()", "void init_rmts()",
                        "void init_blks()", "int GetLastRateGroup()", "void ShutdownApplicationMemory()"})
    export_proto(f);
  if (pf_zeph) export_proto("void InitZEPHHw()");
  f_sim_cpp.print("extern \"C\" struct s_dbug_var _dbug_var[];\n");
  export_proto("int SetUsedQuillaneIP(bool used, unsigned int ipAddrNumber)");
  // An index above 5 is ignored, and the function returns 1 whether or not it stored anything.
  lines(f_sim_cpp, {"int SetUsedQuillaneIP(bool used, unsigned int ipAddrNumber)", "   {",
                    "   if (ipAddrNumber <= 5)", "      m_usedQuillaneIP[ipAddrNumber] = used ? TRUE : FALSE;",
                    "   return 1;", "   }"});
  export_proto("int assignQuillaneIP(HOSTENT* pHostent)");
  lines(f_sim_cpp,
        {"int assignQuillaneIP(HOSTENT* pHostent)", "   {", "   m_pHostent = pHostent;", "   return 1;", "   }"});
  // Must stay the last write to f_sim_cpp here: it leaves wts_NewMemVars open, so anything written
  // after it lands inside that body until f_sim1 is appended.
  zun_init_text();

  // tmp_sim.h after its MAX_FLDLEN line.
  sim_h_head();
}

void init_sim_files() {
  // simulate_mode and pf_nt_cpu are set before any file is opened, so everything generated
  // afterwards sees them.
  simulate_mode = true;
  // The application is coded for none of the special CPUs.
  pf_nt_cpu = 0;
  open_sim_file(f_sim_cpp, "tmp_sim.cpp");
  open_sim_file(f_copy, "tmp_copy.cpp");
  init_sim_copy_files();
  open_sim_file(f_sim_h, "tmp_sim.h");
  open_sim_file(f_itab, "tmp_itab.txt");
  open_sim_file(f_otab, "tmp_otab.txt");
  // Each table starts with CONTROL START here and gets END OF VARIABLES in finish_sim_files, with
  // the entries in between.
  f_itab.print("\"CONTROL START\"\n");
  f_otab.print("\"CONTROL START\"\n");
  write_tmp_init_prologue(f_blk);
  write_tmp_init_prologue(f_init);
  lines(f_init, {"#include <string.h>", "struct _ModbusSetup ModbusSetup[200];", "int * Modbusb_en[200];",
                 "int * Modbusa_en[200];", "int Modbus_AR_code[200];", "int Modbus_BR_code[200];",
                 "int ConstantTRUE = TRUE;", "int ConstantFALSE = FALSE;", "struct _ModMstrSetup ModMstrSetup[200];",
                 "struct _ModMstrData ModMstrData[200];", "struct _LLSetup LLSetup[5];"});
  // Printed before gen_sim_interface_header, so the lines from sim_h_head follow it.
  f_sim_h.print("#define MAX_FLDLEN %d\n", 60);
  // Each flag is defined as 1 in f_init and declared in f_hdr and tmp_sim.cpp. zun_exit sets all
  // five back to 1.
  for (const char* flag : {"firstTimeInit", "firstTimeTTY", "firstTimeACT"}) first_time_flag(flag, false);
  for (const char* flag : {"firstTimeNV", "firstTimeDataLog"}) first_time_flag(flag, true);
  f_init.print("int firstTime = 1;\n");
  f_hdr.print("int firstTime;\n");
  f_hdr.print("extern CRITICAL_SECTION* allowIOAccess;\n");
  f_init.print("CRITICAL_SECTION* allowIOAccess;\n");
  f_init.print("int CreateConsumerMasterSetup;\n");
  // Driver flags, each defined as 1 in f_init and declared extern in tmp_sim.cpp and f_hdr.
  const char* drivers[] = {"firstTimeKVQ", "firstTimeZMR", "firstTimeWXJ", "firstTimeCO_IC4730", "firstTimeCO_MORVIX"};
  for (const char* d : drivers) f_init.print("int %s = 1;\n", d);
  for (const char* d : drivers) f_sim_cpp.print("extern \"C\" int %s;\n", d);
  for (const char* d : {"firstTimeKVQ", "firstTimeZMR", "firstTimeCO_IC4730", "firstTimeWXJ", "firstTimeCO_MORVIX"})
    f_hdr.print("extern int %s;\n", d);
  for (out_file* f : {&f_ram, &f_serv, &f_vlsp}) write_tmp_init_prologue(*f);
  f_vlsp.print("FILE * filehandle=NULL;\n");
  for (out_file* f : {&f_ee, &f_rt, &f_rtx, &f_rt_v}) write_tmp_init_prologue(*f);
  gen_sim_interface_header();
  // f_sim1 collects the end of wts_NewMemVars and the later exports, and f_sim2 is the body of
  // wts_DelMemVars.
  open_sim_piece(f_sim1, "f_sim1");
  open_sim_piece(f_sim2, "f_sim2");
  open_sim_piece(f_simR, "f_simR");
  open_sim_piece(f_simH1, "f_simH1");
  // This builds the header frame. tmp_sim.h opens #ifdef ZUN_INIT_CPP, f_simH1 begins the #elif
  // TMP_INIT branch, and f_simH2 begins #else and is closed by #endif in finish_sim_files. Text
  // written later to f_sim_h serves tmp_sim.cpp, text in f_simH1 serves the TMP_INIT files, and
  // text in f_simH2 serves files that define neither macro.
  f_sim_h.print("#ifdef ZUN_INIT_CPP\n");
  f_simH1.print("#elif defined TMP_INIT\n");
  open_sim_piece(f_simH2, "f_simH2");
  f_simH2.print("#else\n");
  // The read function is a switch on the address whose cases are appended to f_simR. An address
  // with no case returns ti1's initial 0, and the critical section is held for the whole switch.
  lines(f_simR, {"Uint16 VURE_vmeRdUint16(VMEADDRESS Addr)", "   {", "   int ti1,ti2;", "", "   ti2 = (int)Addr;",
                 "   ti1 = 0;", "   EnterCriticalSection(allowIOAccess);", "   switch(ti2)", "      {"});
  open_sim_piece(f_simT, "f_simT");
  // The matching write function, built the same way in f_simT, which finish_sim_files closes and
  // appends after the read function.
  lines(f_simT, {"void VURE_vmeWrUint16(VMEADDRESS Addr, Uint16 Val)", "   {", "   int ti1,ti2;", "",
                 "   ti2 = (int)Addr;", "   EnterCriticalSection(allowIOAccess);", "   switch(ti2)", "      {"});
}

void finish_sim_files() {
  // sim_map_io runs first so the registers it declares are in place before NUMREADWRITES is
  // printed.
  sim_map_io();
  for (uint32_t a : {0x7FFFFFFFu, 0xE0040000u, 0xE0200000u, 0xE0800000u}) dcl_sim_register_array(a, 1);
  f_sim_h.print("#define NUMREADWRITES %d\n", sim_word_count);
  // Closes the wts_NewMemVars body left open by zun_init_text and opens wts_DelMemVars, whose body
  // is the f_sim2 piece appended next.
  lines(f_sim1, {"   } // End of wts_NewMemVars!", "", "void wts_DelMemVars(void)", "   {"});
  append_sim_piece(f_sim1, f_sim2);
  lines(f_sim1, {"   } // End of wts_DelMemVars", ""});
  lines(f_sim1, {"/*****************************************************************",
                 " * zun_exit: the wrap-up of the simulated controller; frees its memory.",
                 " *****************************************************************/"});
  // The producer count bounds both generated loops: with 3 producers, assignEgdPorts gives each
  // its own slot pEgdProdPorts[0..2], while assignEgdPort points all three at the one port.
  const int producers = egd_producer_count;
  f_sim1.print("extern \"C\" __declspec( dllexport ) int assignEgdPorts(int* pEgdConPorts, int* pEgdProdPorts);\n");
  lines(f_sim1, {"int assignEgdPorts(int* pEgdConPorts, int* pEgdProdPorts)", "   {", "   int i;",
                 "   m_pEgdConPorts = pEgdConPorts;"});
  f_sim1.print("   for (i=0; i<%d; i++)\n", producers);
  lines(f_sim1, {"      m_pEgdProdPorts[i] = &pEgdProdPorts[i];", "   return 1;", "   }"});
  f_sim1.print("extern \"C\" __declspec( dllexport ) int assignEgdPort(int* port);\n");
  lines(f_sim1, {"int assignEgdPort(int* port)", "   {", "   int i;", "   m_pEgdConPorts = port;"});
  f_sim1.print("   for (i=0; i<%d; i++)\n", producers);
  lines(f_sim1, {"      m_pEgdProdPorts[i] = port;", "   return 1;", "   }"});
  lines(f_sim1, {"// Called by the simulator after zun_init and before the first rate group,",
                 "// and again whenever the user changes an address."});
  f_sim1.print(
      "extern \"C\" __declspec( dllexport ) void GiveIPAddress(char *IPAddr, unsigned int NumberOfIPAddr);\n");
  // Stores the address text into adapter slot NumberOfIPAddr; slots above 5 are ignored, and the
  // copy stops after the terminator or at 100 chars.
  lines(f_sim1, {"void GiveIPAddress(char *IPAddr, unsigned int NumberOfIPAddr)", "   {", "   int i;",
                 "   if (NumberOfIPAddr > 5)", "      return;", "   for (i=0; i<100; i++)", "      {",
                 "      m_ipNCE[NumberOfIPAddr][i] = IPAddr[i];", "      if (IPAddr[i] == 0)", "         break;",
                 "      }", "   }"});
  f_sim1.print("extern \"C\" __declspec( dllexport ) int zun_exit();\n");
  // zun_exit releases what the first zun_init call acquired and sets the five first-time flags
  // back to 1.
  lines(f_sim1, {"int zun_exit()", "   {", "   free(snapshot_buffer);", "   snapshot_buffer = NULL;",
                 "   if (LonBufferPointer != NULL)", "      UnmapViewOfFile(LonBufferPointer);",
                 "   if (LonBufferHandle != NULL)", "      CloseHandle(LonBufferHandle);",
                 "   LonBufferPointer = NULL;", "   LonBufferHandle = NULL;", "   if (filehandle != NULL)",
                 "      fclose(filehandle);", "   filehandle = NULL;", "   ShutdownApplicationMemory();",
                 "   wts_DelMemVars();", "   firstTimeInit = 1;", "   firstTimeTTY = 1;", "   firstTimeACT = 1;",
                 "   firstTimeNV = 1;", "   firstTimeDataLog = 1;", "   return 0;", "   }"});
  gen_sim_exports();
  gen_sim_sync_functions();
  // After this append f_sim1 is closed, and f_sim_cpp is finished and closed, so no later code may
  // write to either.
  append_sim_piece(f_sim_cpp, f_sim1);
  f_sim_cpp.close();
  // Closes both switches and functions, releasing the critical section, then appends the read
  // function and then the write function to f_rtx.
  lines(f_simR, {"      }", "   LeaveCriticalSection(allowIOAccess);", "   return(ti1);", "   }"});
  lines(f_simT, {"      }", "   LeaveCriticalSection(allowIOAccess);", "   }"});
  append_sim_piece(f_rtx, f_simR);
  append_sim_piece(f_rtx, f_simT);
  f_simH2.print("#endif\n");
  // H1 must come before H2 so that the #elif branch precedes #else and the final #endif.
  append_sim_piece(f_sim_h, f_simH1);
  append_sim_piece(f_sim_h, f_simH2);
  f_itab.print("\"END OF VARIABLES\"\n");
  f_otab.print("\"END OF VARIABLES\"\n");
  f_sim_h.close();
  f_itab.close();
  f_otab.close();
}
