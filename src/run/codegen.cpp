/*
 * Generates the C source for the application's blocks: block_codegen writes the init functions and
 * SYS_INFO declarations, codes each timed rate group fastest first, and then codes the blocks of
 * group 0 and the service tables. For each group, code_group writes task functions <group>_TASK_n
 * into a temporary code piece, writes the group's process that calls them in order, and builds a
 * <group>_iogather function; it then appends both to block files. While a group is coded, f_code
 * points at that group's piece, and between groups it points at closed_piece, so block generators
 * always have a target. The task functions spill into tmp_blk<n>.c after a fixed count, and
 * reset_codegen clears the file-scope counters and one-shot flags for another run.
 */
#include "run/codegen.h"

#include <string>

#include "blocks/blocks.h"
#include "can/can.h"
#include "control/control.h"
#include "core/coder.h"
#include "core/declarations.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/listings.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rategroups.h"
#include "core/rc.h"
#include "core/storage.h"
#include "core/sysinfo.h"
#include "core/userblock.h"
#include "diagnostics/diagnostics.h"
#include "platform/platform.h"
#include "run/families.h"
#include "run/glue.h"
#include "serial/serial.h"
#include "service/service.h"
#include "simulation/simulation.h"

namespace {

// Suffix for the next init_blks<n> and special_case_tune<n> pair; split_init_blks raises it after
// each split.
int init_split_count = 0;  // init_blks<n> functions split off

out_file code_piece;    // the current group's task functions and process
// Gives block generators a valid f_code between group passes, including the SYS_INFO pass written
// after the loop.
out_file closed_piece;  // f_code while no timed group is being coded
// Selects the block file: 0 is f_blk, and n is f_blkN[n].
int block_file_no = 0;  // 0 tmp_blk.c, n tmp_blk<n>.c
// Counts the task functions begun in the current block file; code_group adds one for a group's
// first function, and count_task_function_and_switch_file adds one for each later function.
int file_fn_count = 0;  // task functions begun in the current block file
// Makes sure ProcessControlID code is written once per run, either in the slowest used group's
// pass or after the group loop.
bool control_id_written = false;
// Makes sure j1939_update() is written into only one process per run.
bool j1939_update_written = false;
// Numbers the Xcp_Event calls in coding order, fastest group first, so the first group coded with
// XCP sessions gets event 0.
int xcp_event_counter = 0;

out_file& current_block_file() { return block_file_no == 0 ? f_blk : f_blkN[block_file_no]; }

// The text rclookup gives for the real constant 0.0, used to initialise every REAL temporary.
const char* rc0() { return rclookup(0.0).c_str(); }

// A failure to create the piece ends the run with code 2; on success, block generators write into
// the fresh piece from here on.
void open_code_piece() {
  if (!open_tmpfile(code_piece)) {
    con("Error creating f_code file in block_codegen\n");
    coder_exit(2);
  }
  f_code = &code_piece;
}

// Locals of a group's first task function; only these include the STRNG, time_event and
// temp/ioflag temporaries, which later_task_locals leaves out.
void first_task_locals(out_file& f) {
  f.print("REAL  tr1=%s,tr2=%s,tr3=%s,tr4=%s,tr5=%s; /* Temporaries for within a rategroup */\n", rc0(), rc0(),
          rc0(), rc0(), rc0());
  f.print("INTEGER ti1=0,ti2=0,ti3=0,ti4=0,ti5=0,ti6=0,ti7=0;");
  f.print("/* Temporaries for blocks within a rategroup */\n");
  f.print("VLBOOLEAN tb1=FALSE,tb2=FALSE,tb3=FALSE,tb4=FALSE,tb5=FALSE; /* Temporaries for within a rategroup */\n");
  f.print("unsigned short tus1=0, tus2=0, tus3=0; /* Temps for blocks within a rategroup */\n");
  f.print("unsigned int tusl1=0, tusl2=0; /* Temps for blocks within a rategroup */\n");
  f.print("short ts1=0, ts2=0;     /* Temps for blocks within a rategroup */\n");
  f.print("STRNG tc1, tc2;     /* Temps for blocks within a rategroup */\n");
  f.print("struct time_event tt1, tt2;     /* Temps for blocks within a rategroup */\n");
  f.print("int temp,ioflag;     /* Temporary variable for zuno output */\n");
  f.print("uint8 tuc1;     /* Temporary variable for applicom output */\n");
  f.print("PSW ps;\n");
  f.print("REAL * tptr1;\n");
  f.print("INTEGER* tpti1;\n");
  f.print("INTEGER* tpti2;\n");
  f.print("uint32* tptui1;\n");
}

void later_task_locals(out_file& f) {
  f.print("REAL  tr1=%s,tr2=%s,tr3=%s,tr4=%s,tr5=%s; /* Temporaries for within a rategroup */\n", rc0(), rc0(),
          rc0(), rc0(), rc0());
  f.print("INTEGER ti1=0,ti2=0,ti3=0,ti4=0,ti5=0,ti6=0,ti7=0;\n");
  f.print("VLBOOLEAN tb1=FALSE,tb2=FALSE,tb3=FALSE,tb4=FALSE,tb5=FALSE; /* Temps for within a rategroup */\n");
  f.print("unsigned short tus1=0, tus2=0, tus3=0; /* Temps for blks within a r_group */\n");
  f.print("unsigned int tusl1=0, tusl2=0; /* Temps for blks within a r_group */\n");
  f.print("short ts1=0, ts2=0;     /* Temps for blocks within a rategroup */\n");
  f.print("uint8 tuc1;     /* Temporary variable for applicom output */\n");
  f.print("PSW ps;\n");
  f.print("REAL * tptr1;\n");
  f.print("INTEGER* tpti1;\n");
  f.print("INTEGER* tpti2;\n");
  f.print("uint32* tptui1;\n");
  f.print("\n");
}

// Moves on to the next block file once the current one has begun 46
// task functions; the first task function of a group never gets here.
void count_task_function_and_switch_file() {
  // Example: with 46 functions begun, the next call sees before = 46, resets the count to 1 for
  // the function about to begin, and opens tmp_blk<n+1>.c. A group's first function is counted in
  // code_group without this test, so a file can go past 46.
  int before = file_fn_count++;
  if (before <= 45) return;
  file_fn_count = 1;
  // The file number cannot go past max_block_files; reaching it ends the run with code 2.
  if (block_file_no >= max_block_files) {
    con("\n\n\n\n");
    con("ERROR:  Too many functions in tmp_blk.c, the application is to large.\n");
    con("        Increase the value in SYS_INFO.BLK_CNT or\n");
    con("        decrease the number of blocks in the application.\n");
    con("\n\n\n\n");
    coder_exit(2);
  }
  int next = block_file_no + 1;
  std::string name = "tmp_blk" + std::to_string(next) + ".c";
  // next_block_file is given the current file and the new slot; a false return ends the run with
  // code 2.
  if (!next_block_file(current_block_file(), f_blkN[next], name)) coder_exit(2);
  // In a simulation build, each new block file starts with the text of write_tmp_init_prologue.
  if (simulate_mode) write_tmp_init_prologue(f_blkN[next]);
  block_file_no = next;
  // Records the highest block file number used so far.
  num_block_files = next;
  // f_code moves to a new piece, so the task function about to begin is written there.
  close_tmpfile(code_piece);
  open_code_piece();
}

// Chains the init code across functions. It ends the current special_case_tune and init_blks
// bodies with a call to the n-numbered function, then opens that function. Example: the first
// split makes init_blks end by calling init_blks0(). code_group calls it once init_blk_call passes
// 100, and it sets init_blk_call back to 0.
void split_init_blks() {
  int n = init_split_count;
  f_serv.print("   restore(ps);\n");
  f_serv.print("   /* init_blk_call = %d */\n", init_blk_call);
  f_serv.print("   special_case_tune%d(tune_addr,serv_num,ioflag);\n", n);
  f_serv.print("   }\n");
  f_hdr.print("extern void special_case_tune%d(ADDRESS,int,Uint16);", n);
  f_serv.print("void special_case_tune%d(ADDRESS tune_addr", n);
  f_serv.print(", int serv_num, Uint16 ioflag)\n   {\n");
  f_serv.print("   int ti1,ti2;\n");
  f_serv.print("   VLBOOLEAN tb1,tb2;\n");
  f_serv.print("   PSW ps;\n\n");
  f_serv.print("   disable(&ps);\n");
  f_init.print("   init_blks%d();\n", n);
  f_init.print("   }\n");
  f_hdr.print("extern void init_blks%d(void);\n", n);
  f_init.print("void init_blks%d()\n{\n", n);
  f_init.print("   PSW ps;\n");
  f_init.print("   volatile int i,j,ti1;\n");
  init_blk_call = 0;
  ++init_split_count;
}

// The fastest rate group that holds a MATLAB block, -1 without any. Read
// from the blocks themselves: the model list fills only as the groups are
// coded, fastest first, and the groups slower than a model's own group need
// their processes whether or not they hold blocks.
int fastest_matlab_group() {
  // -1 remains when no block is of type MATLAB; otherwise this holds the highest block_rg, which
  // the loop order in block_codegen treats as the fastest group.
  int g = -1;
  walk_blocks(block_tree, [&](ust_block* b) {
    if (b->type() == "MATLAB" && block_rg(b) > g) g = block_rg(b);
  });
  return g;
}

void declare_sys_info_variables() {
  static const char* const bools[] = {"PS1_FLT",   "PS2_FLT",    "FAN_FLT",    "ALARM",      "UPDATE_EE",
                                      "LOCK_IO",   "RG_SLIP",    "S_PWD",      "C_PWD",      "EE_BUSY",
                                      "FAULT",     "ALM_RST",    "STOP_PER",   "LOCK_PER",   "TEMP_ALM_A",
                                      "TEMP_ALM_B", "TEMP_ALM_C", "A_FAULT",    "B_FAULT",    "C_FAULT"};
  // The count of boolean names; the blank line is printed after the last one.
  constexpr int n = sizeof bools / sizeof bools[0];
  for (int i = 0; i < n; ++i) {
    f_rt_v.print("VLBOOLEAN   _SYS_INFO_%s;\n", bools[i]);
    if (i == n - 1) f_rt_v.print("\n");
  }
  f_rt_v.print("struct time_event   _SYS_INFO_TS_CLOCK;\n");
  const int matlab_rg = fastest_matlab_group();
  // A group gets its own TS_CLOCK variable when it holds blocks or is at or below the fastest
  // MATLAB group. Example: with matlab_rg = 5, every timed group from first_timed_group to 5 gets
  // one, and faster groups get one only if they hold blocks.
  auto clock_used = [&](int j) { return rate_group_table[j].blocks != nullptr || j <= matlab_rg; };
  for (int j = last_timed_group; j >= first_timed_group; --j)
    if (clock_used(j)) f_rt_v.print("struct time_event   _SYS_INFO_TS_CLOCK_%d;\n", j);
  // FAULT is declared first on its own, and the loop below skips it, so each name is declared
  // exactly once.
  f_hdr.print("\nextern VLBOOLEAN  _SYS_INFO_FAULT;\n");
  for (const char* name : bools)
    if (std::string(name) != "FAULT") f_hdr.print("extern VLBOOLEAN  _SYS_INFO_%s;\n", name);
  f_hdr.print("extern struct time_event  _SYS_INFO_TS_CLOCK;\n");
  for (int j = last_timed_group; j >= first_timed_group; --j)
    if (clock_used(j)) f_hdr.print("extern struct time_event   _SYS_INFO_TS_CLOCK_%d;\n", j);
}

// Each pool's MaxValue sets the length of the group's temp array, and the array is zero-filled.
// Example: an INTEGER MaxValue of 3 writes temp_i<g>[3]={0,0,0}. A type with a MaxValue of 0 gets
// no array.
void write_temp_arrays(int j) {
  const char* g = rate_group_table[j].name;
  f_ram.print("//EQEL variables\n");
  int n = temp_pool[j][VT_REAL].MaxValue;
  if (n > 0) {
    f_hdr.print("extern REAL temp_r%s[%d];\n", g, n);
    f_ram.print("REAL temp_r%s[%d]={", g, n);
    for (int i = 0; i < n - 1; ++i) f_ram.print("%s,", rc0());
    f_ram.print("%s};\n", rc0());
  }
  n = temp_pool[j][VT_INT].MaxValue;
  if (n > 0) {
    f_hdr.print("extern INTEGER temp_i%s[%d];\n", g, n);
    f_ram.print("INTEGER temp_i%s[%d]={", g, n);
    for (int i = 0; i < n - 1; ++i) f_ram.print("%d,", 0);
    f_ram.print("%d};\n", 0);
  }
  n = temp_pool[j][VT_BOOL].MaxValue;
  if (n > 0) {
    f_hdr.print("extern VLBOOLEAN temp_b%s[%d];\n", g, n);
    f_ram.print("VLBOOLEAN temp_b%s[%d]={", g, n);
    for (int i = 0; i < n - 1; ++i) f_ram.print("FALSE,");
    f_ram.print("FALSE};\n");
  }
  f_code->print("\n");
}

// j is the group index, t is the group's position among the timed groups in coding order, and
// last_task is the count of task functions written for the group.
void write_task_process(int j, int t, int last_task) {
  const char* g = rate_group_table[j].name;
  out_file& c = *f_code;
  // A simulation build exports a Z-prefixed process whose body runs once and returns. Other builds
  // wrap the body in for(;;) and suspend the task at the end of each pass.
  if (simulate_mode) {
    c.print("__declspec( dllexport ) VLOS_PROCESS Z%s_TASK(void *pParam);\n", g);
    f_hdr.print("extern VLOS_PROCESS %s_TASK(void *pParam);\n", g);
    c.print("VLOS_PROCESS Z%s_TASK(void *pParam)\n", g);
  } else {
    f_hdr.print("extern PROCESS %s_TASK(void *pParam);\n", g);
    c.print("PROCESS %s_TASK(void *pParam)\n", g);
  }
  c.print("{\n");
  c.print("int temp,ioflag;\n");
  c.print("int     j,ti1,ti2;\n");
  c.print("short   temp1,temp2,temp3;\n");
  c.print("PSW ps;\n");
  c.print("short tmp_Stat, rtCansKey;\n\n\n");
  // The free-run thread request is consumed by the first ZEPH process that sees it.
  if (pf_zeph && freerun_thread_request) {
    c.print("   _RGStartsFreerunThread();\n");
    freerun_thread_request = 0;
  }
  c.print("\n");
  if (!simulate_mode) c.print("for(;;)\n");
  c.print("{\n");
  // For each slower group k marked in move_matrix, the process runs the move_vals function once
  // sched_move<g><k> is set, then clears the flag.
  for (int k = j - 1; k >= 1; --k) {
    if (!move_matrix[j][k]) continue;
    const char* kg = rate_group_table[k].name;
    c.print("   if (sched_move%s%s) {\n      %s%s_move_vals();\n", g, kg, g, kg);
    c.print("      sched_move%s%s = FALSE;\n   }\n", g, kg);
  }
  c.print("\n");
  c.print("   ti1 = OK;\n");
  // Each MATLAB model whose own group is not j runs its step for this group, unless the model is
  // faulted or its rate index for j is UNUSED_RATE.
  for (auto& m : matlab_models) {
    if (m.rg == j) continue;
    const char* n = m.name.c_str();
    c.print("      if (%s_MatlabFault == 0)\n", n);
    c.print("         {\n");
    c.print("         if (%s_MatlabRateIndex[%d]!=UNUSED_RATE)\n", n, j);
    c.print("            {\n");
    c.print("            %s_RunModel(%s_MatlabRateIndex[%d]);\n", n, n, j);
    c.print("            }\n");
    c.print("         }\n");
  }
  if (pf_xcp && xcp_session_total > 0) {
    c.print("   /*XCP Daq list trigger for %s*/;\n", g);
    c.print("   Xcp_Event( %d, 0 );\n", xcp_event_counter++);
  }
  if (pf_zeph) {
    bool j1939_used = false;
    for (int p = 0; p < num_can_ports; ++p) j1939_used = j1939_used || j1939_port_used[p];
    // Only the fastest used group, and only when some CAN port uses J1939; the init line sets the
    // tick period from the table, indexed by the group number.
    if (j == fastest_used_group && !j1939_update_written && j1939_used) {
      j1939_update_written = true;
      c.print("   j1939_update();\n");
      static const int tick[10] = {0, 0, 0, 1600, 800, 400, 200, 100, 50, 0};
      f_init.print("   J1939CFG_TICK_PERIOD=%d;\n", tick[j]);
    }
    // The group's period in milliseconds, passed to the Custom and CanOpen calls.
    const int ms = static_cast<int>(base_tick) * rate_group_table[j].period;
    for (int p = 0; p < num_can_ports; ++p) {
      // A custom network runs in each group below 10 that custom_rg_usage marks for its port.
      if (custom_network_rate_group[p] != 0 && j < 10 && custom_rg_usage[p][j] == 1) {
        c.print("   if(Customisused[%d])\n", p);
        c.print("      Custom(CANPORT_%c,%d);\n\n", 'A' + p, ms);
      }
    }
    bool canopen_here = false;
    for (int p = 0; p < num_can_ports; ++p) {
      if (co_network_rate_group[p] != 0 && co_network_rate_group[p] == j) {
        canopen_here = true;
        c.print("   if(COisused[%d])\n", p);
        c.print("      CanOpen(CANPORT_%c,%d);\n\n", 'A' + p, ms);
      }
    }
    // For groups 3 to 8 that run a CANopen network, that group's CANopen piece follows the calls.
    if (canopen_here && j >= 3 && j <= 8) append_file(c, *co_j_plus_rg_piece(j));
  }
  // Calls task functions 1 to last_task in order and declares each one in the header.
  for (int n = 1; n <= last_task; ++n) {
    c.print("         %s_TASK_%d();\n", g, n);
    f_hdr.print("extern void %s_TASK_%d(void);\n", g, n);
  }
  c.print("\n");
  // In the slowest used group, the first pass sets AllRgExecuted and any later pass sets
  // AllRgExecutedwMMM; init_blks clears both.
  if (j == slowest_used_group) {
    f_hdr.print("extern VLBOOLEAN AllRgExecuted;\n");
    f_hdr.print("extern VLBOOLEAN AllRgExecutedwMMM;\n");
    f_rt_v.print("VLBOOLEAN AllRgExecuted;\n");
    f_rt_v.print("VLBOOLEAN AllRgExecutedwMMM;\n");
    c.print("   if (!AllRgExecuted)\n");
    c.print("      AllRgExecuted = TRUE;\n");
    c.print("   else\n");
    c.print("      AllRgExecutedwMMM = TRUE;\n");
  }
  // Under ZEPH, the process counts its passes, ends its timing with its coding position t, and
  // suspends itself; other targets suspend on the group's _prio variable.
  if (!simulate_mode) {
    if (pf_zeph) {
      c.print("   TaskCounter%s++;\n", g);
      f_rt_v.print("int TaskCounter%s = 0;\n", g);
      f_rt_v.print("int TaskCounter%sZ;\n", g);
      f_hdr.print("extern int TaskCounter%s;\n", g);
      f_hdr.print("extern int TaskCounter%sZ;\n", g);
      f_init.print("   TaskCounter%sZ = TaskCounter%s;\n", g, g);
      f_hdr.print("void EndTaskTimeForRG(int j);\n");
      c.print("   EndTaskTimeForRG(%d);\n", t);
      c.print("   VLOS_SuspendProcess(VLOS_GetCurrentProcessid());\n");
    } else {
      c.print("   suspend(_prio%s);\n", g);
    }
  }
  c.print(" }         /* ForEverLoop */\n");
  c.print("return(0); /* Never reached */\n");
  c.print("}\n");
  c.print("/****************************************************/\n\n");
}

// Order: open the code piece and iogather, write the task functions block by block, write the
// process, then append the iogather to f_blk and the code piece to the current block file.
void code_group(int j, int t) {
  const rate_group& grp = rate_group_table[j];
  const char* g = grp.name;
  open_code_piece();
  if (!open_tmpfile(f_iogather)) {
    con("Error creating f_iogather file in block_codegen\n");
    coder_exit(2);
  }
  f_hdr.print("extern void %s_iogather(void);\n", g);
  f_iogather.print("void %s_iogather(void)\n", g);
  f_iogather.print("{\n");
  f_iogather.print("char * ptr;\n");
  f_iogather.print("Uint16 * wptr;\n");
  f_iogather.print("INTEGER ti1;\n");
  f_iogather.print("static uint16 tus16_1;\n");
  f_iogather.print("unsigned short tus1=0; /* Temps for blocks within a rategroup */\n");
  f_iogather.print("short ts1=0;     /* Temps for blocks within a rategroup */\n");
  f_iogather.print("uint8 tuc1;\n");
  f_iogather.print("PSW ps;\n");
  f_iogather.print("\n");

  // The first task function opens without the block-file check and is counted here.
  int task = 1;
  ++file_fn_count;
  f_code->print("void %s_TASK_%d(void)\n", g, task);
  f_code->print("{\n");
  first_task_locals(*f_code);

  // The ProcessControlID code goes into the first task function of the slowest used group.
  if (j == slowest_used_group && !control_id_written) {
    control_id_written = true;
    for_each_block_of_type(block_tree, "SYS_INFO", gen_process_control_id, nullptr);
  }
  if (ram_opt_temps) write_temp_arrays(j);

  int task_block_count = 0;
  // A new task function starts when blocks_per_task blocks are already in the current one or a
  // generator set new_fn_request. Example with blocks_per_task = 3: blocks 1 to 3 go into TASK_1,
  // and block 4 closes it and becomes the first block of TASK_2, with the count at 1.
  for (rg_node* n = grp.blocks; n; n = n->next) {
    ust_block* b = n->blk;
    const std::string type = b->type();
    ++coded_block_count;
    if (task_block_count >= blocks_per_task || new_fn_request) {
      new_fn_request = 0;
      task_block_count = 1;
      f_code->print("} /*** End of %s_TASK_%d() ***/\n\n", g, task);
      count_task_function_and_switch_file();
      ++task;
      f_code->print("void %s_TASK_%d(void)\n", g, task);
      f_code->print("{\n");
      later_task_locals(*f_code);
    } else {
      ++task_block_count;
    }
    f_code->print("       /*** BLOCK: %s  TYPE: %s ***/\n", b->name.c_str(), type.c_str());
    f_working.print("   Working on BLOCK: %-30s  TYPE: %-15s\n", b->name.c_str(), type.c_str());
    // An unknown block type is reported, and the group is still coded to the end.
    if (!dispatch_block(b, ft_mode))
      con("Error -- Unrecognized Block: %s  Type: %s\n", b->name.c_str(), type.c_str());
    f_code->print("\n");
    // Once more than 100 init calls have been written, the init functions are split.
    if (init_blk_call > 100) split_init_blks();
  }
  // The unit-delay end code runs inside the last task function, before its closing brace.
  end_of_group_pass(j);
  f_code->print("} /*** End of %s_TASK_%d() ***/\n\n", g, task);
  f_hdr.print("extern int %s_ERROR_CNT;\n", g);
  f_ram.print("int %s_ERROR_CNT;\n", g);
  write_task_process(j, t, task);

  // The iogather is kept only when the group has gather work, which set_rtcan_ntw_rate counts in
  // n_gather, or when the group is the fastest used one; it always goes to f_blk.
  if (out_file* piece = co_j_plus_iogather_piece(j)) append_file(f_iogather, *piece);
  f_iogather.print("}\n");
  f_iogather.print("/****************************************************/\n\n");
  if (grp.n_gather > 0 || j == fastest_used_group) append_file(f_blk, f_iogather);
  close_tmpfile(f_iogather);
  // After a block-file switch, this is a tmp_blk<n>.c file rather than f_blk.
  append_file(current_block_file(), code_piece);
  close_tmpfile(code_piece);
  // Between groups, block generators write into closed_piece.
  f_code = &closed_piece;
}

// The ZEPH check that stores a changed control identity in EE once all
// groups have run twice.
void write_control_id_check(out_file& f, const char* ctrl_id, const char* id_tmp, bool checksum) {
  // Test_Lock keeps the check to a single pass once it has run.
  f.print("   if((Test_Lock==0)&&(AllRgExecutedwMMM == TRUE))\n");
  f.print("   {\n");
  f.print("      ReadEEProm((char *) %s,(uint32)&ee_ControlID, 28, EE_PRIMARY);\n", id_tmp);
  f.print("      if (strcmp(%s,%s) != 0)\n", ctrl_id, id_tmp);
  f.print("      {\n");
  f.print("        WriteEEProm((char *) %s,   (uint32)&ee_ControlID,   (MAX_NV_ID_LEN+1), EE_PRIMARY);\n", ctrl_id);
  if (checksum) f.print("        UpdateSerialEECheckSumInit();\n");
  f.print("      }\n");
  f.print("      Test_Lock=1;\n");
  f.print("   }\n");
}

}  // namespace

// Calls unit_delay_task_end for each block of group j, in the group's list order.
void end_of_group_pass(int j) {
  for (rg_node* n = rate_group_table[j].blocks; n; n = n->next) unit_delay_task_end(n->blk);
}

namespace {
// At start-up the output of a sample-and-tune block holds its tuned value.
void samp_tune_init_line(ust_block* b, const char* type) {
  // The init line assigns the TUNE field's text to the block's first value, and the trailing C
  // comment names the type.
  ust_fld* tune = find_field(b->flds, "TUNE");
  f_init.print("   %s = %s;   /* %s.%s = %s.TUNE */\n", val(b, 1), tune ? tune->value.c_str() : "", type, type, type);
}
}  // namespace

void gen_samp_itune_init(const std::string&, ust_block* b, void*) { samp_tune_init_line(b, "SAMP_ITUNE"); }

void gen_samp_tune_init(const std::string&, ust_block* b, void*) { samp_tune_init_line(b, "SAMP_TUNE"); }

// linked means CTRL_ID is wired to a source. ZEPH writes ProcessControlID into f_vlsp, holding the
// EE check on the target; a simulation build puts the check inline in f_code and leaves the
// function empty. Other platforms put code inline that copies a changed identity into ID_TMP,
// sends an event and stores it.
void gen_process_control_id(const std::string&, ust_block* b, void*) {
  ust_fld* ctrl = find_field(b->flds, "CTRL_ID");
  ust_fld* idt = find_field(b->flds, "ID_TMP");
  const char* ctrl_id = ctrl ? ctrl->value.c_str() : "";
  const char* id_tmp = idt ? idt->value.c_str() : "";
  const bool linked = ctrl && ctrl->src;
  if (pf_zeph) {
    f_vlsp.print("void ProcessControlID() \n");
    f_vlsp.print("{\n");
    f_vlsp.print("  static uint8 Test_Lock=0;\n");
    f_vlsp.print("   extern void UpdateSerialEECheckSumInit();\n");
    f_vlsp.print("   //Process the SYSINFO CTRL_ID variable\n");
    if (linked && !simulate_mode) {
      write_control_id_check(f_vlsp, ctrl_id, id_tmp, true);
    } else if (linked) {
      out_file& c = *f_code;
      c.print("{\n");
      c.print("  static uint8 Test_Lock=0;\n");
      c.print("   extern void UpdateSerialEECheckSum();\n");
      c.print("   //Process the SYSINFO CTRL_ID variable\n");
      write_control_id_check(c, ctrl_id, id_tmp, false);
      c.print("}\n");
    }
    f_vlsp.print("}\n");
    return;
  }
  out_file& c = *f_code;
  c.print("//Process the SYSINFO CTRL_ID variable\n");
  if (linked) {
    c.print("//Process the SYSINFO CTRL_ID variable\n");
    c.print("   if (strcmp(%s,%s) != 0)\n", ctrl_id, id_tmp);
    c.print("   {\n");
    c.print("      strcpy(%s,%s);\n", id_tmp, ctrl_id);
    c.print("      SendAppEvent(RA_SET_REDUNDANTCONTROLNAME, %s);\n", ctrl_id);
    if (!simulate_mode)
      c.print("      WriteNVString(ee_ControlID,%s,strlen(%s));\n", ctrl_id, ctrl_id);
    else
      c.print("      strcpy(ee_ControlID,%s);\n", ctrl_id);
    c.print("   }\n");
  }
}

// Order: globals and tables, then init_blks and RTinit_blks headers, SYS_INFO declarations, the
// timed groups, then group 0 and the service tables.
void block_codegen(int ft) {
  // Before the groups.
  declare_service_globals();
  if (simulate_mode) assign_sim_block_addresses(block_tree);
  do_modbus_array_dcl(ft);
  gen_mod_tab(block_tree);
  // Block files and f_code start from file 0 and closed_piece for each run.
  block_file_no = 0;
  file_fn_count = 0;
  f_code = &closed_piece;

  if (ram_opt_dummies) {
    f_hdr.print("VLBOOLEAN tbDummy;\n");
    f_hdr.print("REAL      trDummy;\n");
    f_hdr.print("INTEGER   tiDummy;\n");
    f_hdr.print("struct time_event     ttDummy;\n");
    f_hdr.print("STRNG     tcDummy;\n");
    f_ram.print("VLBOOLEAN tbDummy=FALSE;\n");
    f_ram.print("REAL      trDummy;\n");
    f_ram.print("INTEGER   tiDummy=0;\n");
    f_ram.print("struct time_event     ttDummy;\n");
    f_ram.print("STRNG     tcDummy;\n");
  }

  f_hdr.print("extern void RTinit_blks(void);\n");
  f_rtx.print("void RTinit_blks(void)\n");
  f_rtx.print("{\n");
  f_rtx.print("   PSW ps;\n");
  f_rtx.print("   REAL tr1;\n");
  f_rtx.print("   volatile int i,j,ti1;\n");
  f_rtx.print("   uint16 tuc1;\n");
  f_rtx.print("   uint16 tus1;\n");
  f_rtx.print("   uint16 ts1;\n");
  f_rtx.print("   uint16 ts2;\n");
  f_rtx.print("   int FastestMatlabModelRate;\n");
  // Non-ZEPH targets get num_chassis = 0, and ZEPH targets initialise the task timing instead.
  if (!pf_zeph) {
    f_rtx.print("   num_chassis = %d;\n", 0);
  } else {
    f_rtx.print("   if (InitTaskTimes(%d,_CPUAffinity) == 0)\n", 10);
    f_rtx.print("      {}  //broke\n");
  }

  if (simulate_mode)
    f_hdr.print("__declspec( dllexport ) void init_blks(void);\n");
  else
    f_hdr.print("extern void init_blks(void);\n");
  f_init.print("void init_blks(void)\n");
  f_init.print("{\n");
  f_init.print("   PSW ps;\n");
  f_init.print("   volatile int i,j,ti1;\n");
  if (pf_zeph) f_init.print("   int init_status = STATUS_OK;\n");
  f_ram.print("   int has_expansion;\n");
  f_hdr.print("   extern int has_expansion;\n");
  f_init.print("   REAL tr1;\n");
  f_init.print("   VLBOOLEAN tb1;\n");
  f_init.print("   STRNG tc1;\n");
  // init_blks calls RTinit_blks before anything else.
  f_init.print("   RTinit_blks();\n");
  f_init.print("   has_expansion = %d;\n", 0);
  f_init.print("   AllRgExecuted = FALSE;\n");
  f_init.print("   AllRgExecutedwMMM = FALSE;\n");
  f_init.print("   conf_enable = TRUE;\n");
  f_init.print("   ServPort0Sel = TRUE;\n");
  f_init.print("   debug_tunable_enable = TRUE;\n");
  f_init.print(quick_serv_flag == 1 ? "   using_quick_serv = TRUE;\n" : "   using_quick_serv = FALSE;\n");
  f_init.print(quick_conf_flag == 1 ? "   using_quick_conf = TRUE;\n" : "   using_quick_conf = FALSE;\n");
  f_init.print("\n");
  for_each_block_of_type(block_tree, "SAMP_ITUNE", gen_samp_itune_init, nullptr);
  for_each_block_of_type(block_tree, "SAMP_TUNE", gen_samp_tune_init, nullptr);

  declare_sys_info_variables();

  // The timed groups, fastest first.
  const bool has_matlab = fastest_matlab_group() >= 0;
  for (int j = last_timed_group, t = 0; j >= first_timed_group; --j, ++t) {
    const char* g = rate_group_table[j].name;
    if (!rate_group_table[j].blocks && !has_matlab) {
      if (simulate_mode) {
        f_ram.print("__declspec( dllexport ) VLOS_PROCESS Z%s_TASK(void *pParam);\n", g);
        f_hdr.print("extern VLOS_PROCESS %s_TASK(void *pParam);\n", g);
        f_ram.print("VLOS_PROCESS Z%s_TASK(void *pParam)\n", g);
        f_ram.print("   {\n");
        f_ram.print("   return(0);\n");
        f_ram.print("   }\n");
      }
      continue;
    }
    noop_hook_codegen_b();
    code_group(j, t);
  }
  // The free-running thread calls ProcessControlID(); when no timed group
  // holds a block, no group pass has written it.
  if (pf_zeph && !simulate_mode && !control_id_written) {
    // Called here with f_code on closed_piece; the ZEPH non-simulation path writes only to f_vlsp.
    control_id_written = true;
    for_each_block_of_type(block_tree, "SYS_INFO", gen_process_control_id, nullptr);
  }

  // After the timed groups.
  if (simulate_mode) f_blk.print("__declspec( dllexport ) BOOL has_procon(void);\n");
  f_ram.print("int StructDataCount=0;\n");
  // These arrays have length 1 in a simulation build and 0 otherwise.
  f_ram.print("QUStructData StructData[%d];\n", simulate_mode ? 1 : 0);
  f_ram.print("uint8 QUStructDataData[%d];\n", simulate_mode ? 1 : 0);
  f_ram.print("\n");
  if (zblock_count_r > 0) {
    f_hdr.print("extern REAL _zblock[%d];\n", zblock_count_r);
    f_rt_v.print("REAL _zblock[%d];\n", zblock_count_r);
  }
  if (zblock_count_b > 0) {
    f_hdr.print("extern VLBOOLEAN _zblockb[%d];\n", zblock_count_b);
    f_rt_v.print("VLBOOLEAN _zblockb[%d];\n", zblock_count_b);
  }
  if (zblock_count_i > 0) {
    f_hdr.print("extern int _zblocki[%d];\n", zblock_count_i);
    f_rt_v.print("int _zblocki[%d];\n", zblock_count_i);
  }
  // Group 0 blocks other than VLSPL are taken as service blocks when collect_service_block accepts
  // them, and otherwise go to sio_block_codegen.
  for (rg_node* n = rate_group_table[0].blocks; n; n = n->next) {
    ust_block* b = n->blk;
    const std::string type = b->type();
    if (type == "VLSPL") continue;
    if (!collect_service_block(type, b)) sio_block_codegen(type, b, ft);
  }
  if (can_init_written) gen_init_can_protocols_call();
  blk_serv(ft);
  init_service();
  write_service_tables();
  if (simulate_mode) {
    gen_app_name_exports();
    gen_debug_table_access();
  }
  if (!pf_zeph) {
    f_ram.print("struct mbuffer mbuf[1];\n");
    f_ram.print("int mtail[1];\n");
    f_ram.print("int mhead[1];\n");
  }
}

// Clears the counters and one-shot flags, so a later run starts at block file 0 and writes
// ProcessControlID and j1939_update again.
void reset_codegen() {
  coded_block_count = 0;
  init_split_count = 0;
  block_file_no = 0;
  file_fn_count = 0;
  control_id_written = false;
  j1939_update_written = false;
  xcp_event_counter = 0;
}
