/*
 * Writes the C++ source of the simulation DLL's copy layer into five outputs: f_copy gets the
 * prologue, the prototypes of the operations library and the opening of RetrieveInputData; f_simC1
 * opens SendOutputData; f_simC2 holds SaveRestoreData and opens WriteMemoryVars; f_simC3 opens
 * ReadMemoryVars; f_simC4 holds the snapshot file routines and opens the memory_names table.
 * init_sim_copy_files leaves each of those bodies open so that per-block code, such as the CAN
 * mapping that prints into f_copy and f_simC1, can add its lines. gen_sim_sync_functions must run
 * after all of that: it closes each body, ends the table, appends the four pieces to f_copy in
 * order and closes f_copy.
 */
#include "simulation/sim_copy.h"

#include <initializer_list>

#include "core/files.h"
#include "simulation/sim_files.h"

namespace {

// The functions of the simulator's operations library that the copy code
// calls, with their parameter lists.
struct op_function {
  // The C symbol, printed as the name of an extern "C" void prototype.
  const char* name;
  // Copied verbatim between the parentheses of the prototype, so the text has to be a valid C
  // parameter list.
  const char* params;
};
// The two-word CAN routines take their word addresses in different orders: CanReadA takes
// ValAddrLo before ValAddrHi, while CanWriteA takes ValAddrHi first. sim_map_can_value passes
// wx(R+2), wx(R) to reads and wx(R), wx(R+2) to writes, so in both directions the high word sits
// at R and the low word at R+2.
const op_function op_functions[] = {
    {"Ecm_Status", "float *fail, uint16 *Status, int modFault"},
    {"Pwm_Driver", "float *out1, float freq, uint16 *DutyAddr, uint16 *FreqAddr, int modFault"},
    {"Rzw_Status", "float *fail, uint16 *Status, int modFault"},
    {"An_Out_420", "float *out1, float gain, float offset, float val_4, float val_20, float fail, uint16 *OutAddrHi, uint16 *OutAddrLo, uint16 *ReadBack"},
    {"Act_Out", "float *out1, float gain, float offset, uint16 *OutAddr, uint16 *FbAddr, int modFault"},
    {"CanReadA", "float *in, uint16 *ValAddrLo, uint16 *ValAddrHi"},
    {"CanReadI", "float *in, uint16 *ValAddrLo, uint16 *ValAddrHi"},
    {"CanWriteA", "float *out1, uint16 *ValAddrHi, uint16 *ValAddrLo"},
    {"CanWriteI", "float *out1, uint16 *ValAddrHi, uint16 *ValAddrLo"},
    {"J1939Write", "float *out1, uint16 *ValAddrHi, uint16 *ValAddrLo"},
    {"J1939Read", "float *in, uint16 *ValAddrLo, uint16 *ValAddrHi"},
    {"Tach", "float *in, float teeth, uint16 *PeriodHi, uint16 *PeriodLo, int modFault"},
    {"Goxhd_Sprk", "float *out1, float *out2, uint16 *TimingAddr, uint16 *EnergyAddr, int modFault"},
    {"Ic473Sprk", "float *out1, float *out2, uint16 *TimingAddr, uint16 *EnergyAddr, int modFault"},
    {"Misfire", "float *in, float *out1, uint16 *SpeedAddr, uint16 *MisfireAddr"},
    {"Kqd_Status", "float *fail, uint16 *Status, int modFault"},
    {"H_Bridge", "float *out1, float *out2, uint16 *DirAddr, uint16 *DutyAddr, int modFault"},
    {"Ai_Uego", "float *UAVolts, float *URVolts, float *AmpOffset, float *RI_Offset, float *RI_Gain, int *CalProg, int *FltNum, int *Version, int *ICNum, float *out1, float *out2, float *out3, float *out4, uint16 *RangeAddr, uint16 *SensorColdAddr, uint16 *StartCalAddr, uint16 *SnsrTypeAddr, uint16 *UAAddrHi, uint16 *UAAddrLo, uint16 *URAddrHi, uint16 *URAddrLo, uint16 *AmpOffsetAddrHi, uint16 *AmpOffsetAddrLo, uint16 *RiOffsetAddrHi, uint16 *RiOffsetAddrLo, uint16 *RiGainAddrHi, uint16 *RiGainAddrLo, uint16 *CalProgAddr, uint16 *FltNumAddr, uint16 *VersionAddr, uint16 *ICNumAddr"},
    {"Sync_Spark", "float *out1, float *out2, uint16 *TimingAddr, uint16 *DwellAddr, int modFault"},
    {"Per_Inj", "float *out1, float *out2, uint16 *PeriodAddr, uint16 *PulseAddr, int modFault"},
    {"Sync_Inj", "float *out1, float *out2, uint16 *TimingAddr, uint16 *PulseAddr, int modFault"},
    {"Bo_W_Sts", "int *ShortFlt, int *OpenFlt, float *CurFb, float *out1, uint16 *Addr, uint16 *ShortFault, uint16 *OpenFault, uint16 *Curr_fb_hi, uint16 *Curr_fb_lo"},
    {"Ao_Pwm", "float *out1, float *out2, uint16 *DCAddrHi, uint16 *DCAddrLo, uint16 *FreqAddrHi, uint16 *FreqAddrLo"},
    {"Ao_Pwm_Flt", "float *fail, uint16 *Status, int chan"},
    {"Ai_Intrvl", "float *in1, float *in2, uint16 *IntrvlAddrLo, uint16 *IntrvlAddrHi, uint16 *FiltAddrLo, uint16 *FiltAddrHi"},
    {"Ai_Ego", "float *in1, float *in2, float *in3, float *in4, float *in5, float *in6, float *in7, uint16 *DutyCycleLo, uint16 *DutyCycleHi, uint16 *AiEgoLo, uint16 *AiEgoHi, uint16 *HiPeakLo, uint16 *HiPeakHi, uint16 *LoPeakLo, uint16 *LoPeakHi, uint16 *SamplesLo, uint16 *SamplesHi, uint16 *AvgLo, uint16 *AvgHi, uint16 *NewSamp"},
    {"Ai_Frq", "float *in, float gain, uint16 *FreqHi, uint16 *FreqLo, int modFault"},
    {"Ai_Pwm", "float *in1, float *in2, float *in3, int type, uint16 *FreqAddrLo, uint16 *FreqAddrHi, uint16 *DCAddrLo, uint16 *DCAddrHi, uint16 *FaultAddr"},
    {"An_In_RZW", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"An_In_YUL5", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"An_In_ZEPH", "float *in, float type, float gain, float offset, float val_lo, float val_hi, uint16 *ValAddrHi, uint16 *ValAddrLo, int Chan"},
    {"Ai_Temp_ZEPH", "float *in, uint16 *TemperatureLo, uint16 *TemperatureHi"},
    {"An_In_KQDHD", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"FbusAi", "float *val, float gain, float offset, float eng_hi, float eng_lo, float raw_hi, float raw_lo, int type, uint16 *vmeAddr"},
    {"FbusAo", "float *val, float gain, float offset, float eng_hi, float eng_lo, float raw_hi, float raw_lo, uint16 *vmeAddr"},
    {"Efi_P_Core", "float *out1, float *out2, uint16 *TimingAddr, uint16 *PulseAddr, int modFault"},
    {"SS_6847", "float *in, float teeth, uint16 *PeriodHi, uint16 *PeriodLo, int modFault"},
    {"Ai_6847", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"Act_6847", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"Ao_6847", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"Ao_kw_6847", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"Ai_kw_6847", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"Ai_ll_6847", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"Ai_le_6847", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"JV_RTD", "float *in, float *fault, float gain, float offset, int units, int model_units, int ohms, int curve, uint16 *ValAddr, uint16 *FltAddr"},
    {"JV_AI", "float *in, float *fault, float gain, float offset, int type, float val_min, float val_max, uint16 *RawAddr, uint16 *FltAddr"},
    {"JV_AO_420", "float *out1, float gain, float offset, float val_4, float val_20, float sd, float fault, uint16 *OutAddr, uint16 *ReadBack, uint16 *FltAddr"},
    {"JV_TC", "float *in, float *cj, float *fault, float gain, float offset, int units, int type, int model_units, uint16 *RawAddr, uint16 *FltAddr, uint16 *CjAddr"},
    {"JV_BO", "float *out,uint16 *outAddr, uint16 *ReadBack, uint16 ReadBackError"},
    {"JV_BI", "float *out, int chan, uint16 *ReadBack"},
    {"Status_6847", "float *fail, uint16 *Status, int modFault"},
    {"Status_ZEPH", "float *in1, float *in2, float *in3, float *in4, float *in5, float *in6, float *in7, float *in8, float *in9, float *in10, float *in11, float *in12, uint16 *Ai_KeySwitch, uint16 *Ai_KeepAlive, uint16 *Ai_ForceBoot, uint16 *Ps_24VAddr, uint16 *Ps_5VAddr, uint16 *Ps_3_3VAddr, uint16 *Ps_15VAddr, uint16 *Ps_neg15VAddr, uint16 *Ps_5VxdcAddr, uint16 *Ps_HVxdcrAddr, uint16 *Ps_vddVAddr, uint16 *Ai_TemperatureAddr"},
    {"Ai_4_20_Vask", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"Ao_4_20_Vask", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"Status_Vask", "float *fail, uint16 *Status, int modFault"},
    {"TSS_Kro", "float *in, float teeth, uint16 *PeriodHi, uint16 *PeriodLo, int modFault"},
    {"Ao_Sb_Kro", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"Ao_Vb_Kro", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"Ao_420_Kro", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"Ao_420_Kro_A7140", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"Act_Kro", "float *out1, float gain, float offset, uint16 *OutAddr, uint16 *FbAddr, int modFault"},
    {"Ai_420_Kro", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"Ai_420_Kro_A7140", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"Ai_Cj_Kro", "float *in, uint16 *InAddr, int modFault"},
    {"Ai_Tc_Kro", "float *in, int type, uint16 *InAddr, int modFault"},
    {"Ai_Rtd_Kro", "float *in, int type, uint16 *InAddr, int modFault"},
    {"Ai_Mpu_Eng", "float *in1, float *in2, float *in3, float *in4, float teeth, int hz_rpm, uint16 *FreqAddrHi, uint16 *FreqAddrLo, uint16 *DerivAddrHi, uint16 *DerivAddrLo, uint16 *NewSpeedAddr, uint16 *MisfireAddrHi, uint16 *MisfireAddrLo, int modFault"},
    {"AI_Combo", "float *in, float gain, float offset, int type, uint16 *InAddr, int modFault"},
    {"AI_420_hd", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"AI_RTD_hd", "float *in, int type, uint16 *InAddr, int modFault"},
    {"Iact_Em", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"Iact_Kqd", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"AI_CJ_hd", "float *in, uint16 *InAddr, int modFault"},
    {"AI_TC_hd", "float *in, int type, uint16 *InAddr, int modFault"},
    {"AI_4_20", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"AI_420_L", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"AI_RTD_L", "float *in, int type, uint16 *InAddr, int modFault"},
    {"AI_TC_L", "float *in, int type, uint16 *InAddr, int modFault"},
    {"DERIV_IN", "float *in, float gain, uint16 *InAddr, int modFault"},
    {"AI_RTD", "float *in, int type, uint16 *InAddr, int modFault"},
    {"AI_TC", "float *in, int type, uint16 *InAddr, int modFault"},
    {"AI_VI_0_5", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"AI_VI_0_10", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"AO_Combo", "float *out1, float gain, float offset, int type, uint16 *OutAddr, int modFault"},
    {"AO_Press", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"AI_Press", "float *in, float gain, float offset, uint16 *InAddr, int modFault"},
    {"Act_Combo", "float *out1, float gain, float offset, uint16 *OutAddr, uint16 *FbAddr, int modFault"},
    {"AO_0_1", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"VO_0_5", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"AO_ACT", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"VO_0_10", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"AO_420_L", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"AO_4_20", "float *out1, float gain, float offset, uint16 *OutAddr, int modFault"},
    {"SS_Combo", "float *in, float teeth, uint16 *PeriodHi, uint16 *PeriodLo, int modFault"},
    {"AI_Mpu_4", "float *in, float teeth, uint16 *PeriodHi, uint16 *PeriodLo, int modFault"},
    {"AI_SS", "float *in, float teeth, uint16 *PeriodHi, uint16 *PeriodLo, int modFault"},
    {"Dig_Drv", "float *out1, uint16 *OutAddr, int chan, int modFault"},
    {"Act_Ctrl", "float *out1, float gain, float offset, uint16 *OutAddr, uint16 *FbAddr, int modFault"},
    {"PtCt", "float *in1, float *in2, float gain, uint16 *PtAddr, uint16 *CtAddr, int modFault"},
    {"GROUP_FLT", "float *fault, uint16 *fltAddr"},
    {"NODE_FLT", "float *fault, uint16 *fltAddr, int node"},
    {"WatchDog", "float *wd_ovrd, uint16 *Wd"},
    {"IOFlt", "float *fail, uint16 *Status, int GoodVal"},
    {"BOIOFlt", "float *fail, uint16 *loStatus, uint16 *hiStatus, int GoodVal"},
};
// The entry count is checked at compile time, so adding or removing a function also means changing
// 104 here.
static_assert(sizeof op_functions / sizeof op_functions[0] == 104);

// The same text serves as the dllexport declaration and as the head of the definition, so both
// always agree; this function goes in f_copy.
const char* const retrieve_sig = "DWORD RetrieveInputData(HANDLE hResponseSemaphore, PBYTE pb)";
// Opened in f_simC1, which is appended to f_copy right after the RetrieveInputData body.
const char* const send_sig = "DWORD SendOutputData(HANDLE hRequestSemaphore, DWORD dwDefTimeOut, PBYTE pb)";

// Prints the signature twice: first as an extern "C" dllexport declaration, then bare as the head
// of a definition. Because of the earlier declaration, the definition also has C linkage. The
// caller must print the opening brace and the body next.
void exported(out_file& f, const char* signature) {
  // The terminating semicolon makes this line a declaration only.
  f.print("extern \"C\" __declspec( dllexport ) %s;\n", signature);
  // No semicolon, so the brace printed next by the caller starts the function body.
  f.print("%s\n", signature);
}

}  // namespace

// The four pieces are opened before anything is printed into them; f_copy itself is not opened
// here.
void init_sim_copy_files() {
  // Each piece is kept apart until gen_sim_sync_functions appends them to f_copy.
  open_sim_piece(f_simC1, "f_simC1");
  open_sim_piece(f_simC2, "f_simC2");
  open_sim_piece(f_simC3, "f_simC3");
  open_sim_piece(f_simC4, "f_simC4");

  // The prologue defines SIMULATION if it is not already defined and includes tmp_sim.h inside an
  // extern "C" block. It declares the state shared with the simulator runtime: the time pointer,
  // the up/dn/mr arrays, the snapshot buffer and sizes, the date text and the allowIOAccess
  // critical section. It also defines the DIC_ status codes that the exported functions return.
  lines(f_copy, {"#ifndef SIMULATION", "   #define SIMULATION", "#endif", "#include <windows.h>", "#include <io.h>",
                 "#include <fcntl.h>", "#include <sys\\stat.h>", "extern \"C\"", "   {", "#include \"tmp_sim.h\"",
                 "   extern double * CurrentTime;", "   extern float up_r[];", "   extern float dn_r[];",
                 "   extern float mr_r[];", "   extern int up_i[];", "   extern int dn_i[];", "   extern int mr_i[];",
                 "   extern unsigned up_b[];", "   extern unsigned dn_b[];", "   extern unsigned mr_b[];", "   }",
                 "extern void wts_NewMemVars(void);", "extern void wts_DelMemVars(void);",
                 "extern char * snapshot_buffer;", "extern char* addressOfStatedata;", "extern DWORD offsetOfStateData;",
                 "extern DWORD sizeOfStateData;", "extern DWORD SnapshotFileLength;",
                 "extern \"C\" const char _uvMOEDATE[];", "extern \"C\" CRITICAL_SECTION* allowIOAccess;",
                 "#define DIC_OK                    0x20000000  // ok",
                 "#define DIC_ERROR                 0x20000002  // general error",
                 "#define DIC_CRITICAL_ERROR        0x20000006  // critical error, abort connection",
                 "#define DIC_COMMAND_NOT_SUPPORTED 0x20000008  // command not supported by the external process",
                 "#define DIC_ERR_UNDEF             0x2000FFFF  // undefined or uninitialised error", "",
                 "//Functions in sim_op.lib that eliminate calculations in the spreadsheet",
                 "extern \"C\" unsigned short MisfireNewSpeed;"});
  // One prototype per table entry, in table order, so that generated calls to the operations
  // library compile.
  for (const auto& op : op_functions) f_copy.print("extern \"C\" void %s(%s);\n", op.name, op.params);
  // A blank line separates the prototypes from the first exported function.
  f_copy.print("\n");
  // Opens RetrieveInputData; its body stays open until gen_sim_sync_functions prints the semaphore
  // release and the closing brace.
  exported(f_copy, retrieve_sig);
  // The fourteen in pointers and valIn floats are the locals that generated input lines can pass
  // to the operations functions.
  lines(f_copy, {"   {", "   double num5msRuns;", "   unsigned int iTemp1;",
                 "   float *in1, *in2, *in3, *in4, *in5, *in6, *in7, *in8, *in9, *in10, *in11, *in12, *in13, *in14;",
                 "   float valIn1, valIn2, valIn3, valIn4, valIn5, valIn6, valIn7, valIn8, valIn9, valIn10, valIn11, "
                 "valIn12, valIn13, valIn14;"});
  // Binds each inN to its own valInN, so that writes through the pointer have storage, for example
  // in3 = &valIn3.
  for (int i = 1; i <= 14; ++i) f_copy.print("   in%d = &valIn%d;\n", i, i);
  // The elapsed seconds are converted to 5 ms periods, and UpdateWatchdogs is true only near a
  // period boundary. For example, 0.015 s gives 3.002, whose fraction 0.002 is below .1, so the
  // flag is true; 0.0125 s gives 2.502, so it is false. With a NULL CurrentTime the flag stays
  // true. The marker line is where the per-block input code follows.
  lines(f_copy, {"   bool UpdateWatchdogs = true;", "   if (CurrentTime != NULL)", "     {",
                 "     num5msRuns = (*CurrentTime + .00001) *200.0;",
                 "     UpdateWatchdogs = (num5msRuns - (int)num5msRuns) < .1;", "     }", "   //Get the variables here"});

  // Opens SendOutputData in f_simC1; the generated output lines and the closing return are added
  // later.
  exported(f_simC1, send_sig);
  // The routine waits on hRequestSemaphore with the given timeout before any output line runs.
  // out1 to out5 are the floats that generated lines assign, such as out1 = (float)*wx... for a
  // CAN word output.
  lines(f_simC1, {"   {", "   unsigned int iTemp1;", "   float out1, out2, out3, out4, out5;", "   DWORD ReturnError=0;",
                  "   ReturnError = WaitForSingleObject(hRequestSemaphore, dwDefTimeOut);",
                  "   //Put the variables here"});

  // Both memory-variable routines are forward-declared because SaveRestoreData calls them before
  // their definitions, which come at the end of f_simC2 and in f_simC3.
  lines(f_simC2, {"void WriteMemoryVars(char *);", "void ReadMemoryVars(char *);", "#include <memory.h>"});
  // Exported with C linkage through the same declaration-then-definition pair.
  exported(f_simC2, "int SaveRestoreData(BOOLEAN SaveRestore, double *lasttime)");
  // The snapshot buffer holds the state data (sizeOfStateData bytes), then the double lasttime,
  // then the memory variables at the offset after both. With SaveRestore TRUE, the state and the
  // time are copied into the buffer and ReadMemoryVars fills the rest. Otherwise the copy runs the
  // other way, with wts_DelMemVars before the state is overwritten and wts_NewMemVars after. All
  // of it runs inside allowIOAccess. The last three lines open WriteMemoryVars and leave its body
  // open.
  lines(f_simC2, {"   {", "   EnterCriticalSection(allowIOAccess);", "   if (SaveRestore == TRUE)", "      {",
                  "      memcpy(snapshot_buffer, addressOfStatedata, sizeOfStateData);",
                  "      memcpy(snapshot_buffer + sizeOfStateData, lasttime, sizeof(double));",
                  "      ReadMemoryVars(snapshot_buffer + sizeOfStateData + sizeof(double));", "      }", "   else",
                  "      {", "      wts_DelMemVars();", "      memcpy(addressOfStatedata, snapshot_buffer, sizeOfStateData);",
                  "      wts_NewMemVars();", "      memcpy(lasttime, snapshot_buffer + sizeOfStateData, sizeof(double));",
                  "      WriteMemoryVars(snapshot_buffer + sizeOfStateData + sizeof(double));", "      }",
                  "   LeaveCriticalSection(allowIOAccess);", "   return 0;", "   }", "",
                  "void WriteMemoryVars(char * ss_buffer)", "   {", "   int i;"});
  // Opens ReadMemoryVars; its body stays open for generated lines until gen_sim_sync_functions
  // closes it.
  lines(f_simC3, {"void ReadMemoryVars(char * ss_buffer)", "   {", "   int i;"});

  // SaveSwitchesEnabled always returns 1.
  exported(f_simC4, "int SaveSwitchesEnabled()");
  lines(f_simC4, {"   {", "   return 1;", "   }"});
  // ReadWriteFile returns 0 on success and -2 on any failure.
  exported(f_simC4, "int ReadWriteFile(char * FileName, BOOLEAN ReadWrite)");
  // For a read, the file must hold SnapshotFileLength bytes followed by a trailer of
  // strlen(_uvMOEDATE) bytes equal to _uvMOEDATE. A failed open returns -2 at once, while a short
  // read, a failed malloc or a trailer mismatch sets -2 and still closes the file. The snapshot
  // buffer may already be overwritten when the trailer check fails. A write stores the buffer,
  // then the trailer. The lines then open the memory_names table of address/name pairs, whose
  // entries are printed later.
  lines(f_simC4,
        {"   {", "   int fh;", "   int result = 0;", "   int dateLength = (int)strlen(_uvMOEDATE);",
         "   char* dateText;", "   if (ReadWrite == TRUE)", "      {",
         "      fh = _open(FileName, _O_BINARY | _O_SEQUENTIAL | _O_RDONLY, _S_IREAD);", "      if (fh == -1)",
         "         return -2;", "      if (_read(fh, snapshot_buffer, SnapshotFileLength) != (int)SnapshotFileLength)",
         "         result = -2;", "      else",
         "         {", "         dateText = (char *)malloc(dateLength + 1);",
         "         if (dateText == NULL || _read(fh, dateText, dateLength) != dateLength)", "            result = -2;",
         "         else if (memcmp(dateText, _uvMOEDATE, dateLength) != 0)", "            result = -2;",
         "         free(dateText);", "         }", "      }", "   else", "      {",
         "      fh = _open(FileName, _O_BINARY | _O_SEQUENTIAL | _O_CREAT | _O_TRUNC | _O_WRONLY, _S_IWRITE);",
         "      if (fh == -1)", "         return -2;", "      _write(fh, snapshot_buffer, SnapshotFileLength);",
         "      _write(fh, _uvMOEDATE, dateLength);", "      }", "   _close(fh);", "   return result;", "   }", "",
         "struct _memory_names", "   {", "   uint16 ** address;", "   char* name;", "   };",
         "_memory_names memory_names[] = {"});
}

// Must run after init_sim_copy_files and after every per-block line has been printed, since it
// closes all open bodies and then closes f_copy.
void gen_sim_sync_functions() {
  // Ends RetrieveInputData by releasing hResponseSemaphore once before returning DIC_OK.
  lines(f_copy, {"   long PreviousCount=0;", "   ReleaseSemaphore(hResponseSemaphore, 1, &PreviousCount);",
                 "   return DIC_OK;", "   }"});
  // Ends SendOutputData.
  lines(f_simC1, {"   return DIC_OK;", "   }"});
  // Ends WriteMemoryVars.
  lines(f_simC2, {"   }"});
  // Ends ReadMemoryVars.
  lines(f_simC3, {"   }"});
  // An entry with a null address ends the memory_names table and closes its initializer.
  f_simC4.print("   { 0, \"0\"}  };\n");
  // GetMemoryNameArray hands out a pointer to that table.
  exported(f_simC4, "int GetMemoryNameArray(_memory_names **mem_names)");
  lines(f_simC4, {"   {", "   *mem_names = memory_names;", "   return 0;", "   }"});
  // SetTimeStamps returns 0 for any time.
  exported(f_simC4, "int SetTimeStamps(double CurrentTime)");
  lines(f_simC4, {"   {", "   double t;", "   t=CurrentTime*15625;", "   (void)t;", "   return 0;", "   }"});
  // The pieces are appended in order C1 to C4, which places SendOutputData after
  // RetrieveInputData, WriteMemoryVars before ReadMemoryVars, and the file routines and the table
  // last.
  for (out_file* piece : {&f_simC1, &f_simC2, &f_simC3, &f_simC4}) append_sim_piece(f_copy, *piece);
  // f_copy is closed only after every piece has been appended to it.
  f_copy.close();
}
