/*
 * Writes the service tasks of a generated program: the terminal routines, the per-task globals,
 * and the EE password tables and identification strings. gen_service_port_support runs first. It
 * fixes service_task_count and fills service_ports, whose entry 0 is always SERVICE_DEVICE,
 * followed by one entry per connected S_PORT_ input. gen_service_process(n) then writes
 * init_service and set_service_pwds side by side, one task at a time. A task past the recorded
 * ports falls back to the SERVICE_DEVICE entry. Simulation builds get only the tables and IDs.
 * reset_service_process clears the ports and the count between runs.
 */
#include "service/service_process.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/coder.h"
#include "core/files.h"
#include "core/host.h"
#include "core/model.h"
#include "core/platform.h"
#include "core/sysinfo.h"
#include "core/util.h"

// Set by gen_service_port_support. It stays at 0 on ZEPH because that path returns before
// assigning it.
int service_task_count = 0;

namespace {

// One service task's port: its device and its l_c value, both C expressions.
struct service_port {
  std::string device;
  std::string l_c;
};
// Entry 0 is the main service device with l_c "2". Each connected service port adds an entry with
// l_c "20".
std::vector<service_port> service_ports;

// The six tables, in the same order as the password levels of pwd_settings.
const char* const pwd_tables[6] = {"service_pwds", "debug_pwds", "config_pwds",
                                   "fault_pwds",   "act_corr_pwds", "ee_dnld_pwds"};

// The settings of the factory passwords, one per level, and their defaults.
struct password_setting {
  const char* name;
  unsigned dflt;
};
// Indexed by the level passed to service_default_password, so that level must be 0 to 5.
const password_setting pwd_settings[6] = {
    {"CODER_SERVICE_PWD_SERVICE", 0x1357}, {"CODER_SERVICE_PWD_DEBUG", 0x2468},
    {"CODER_SERVICE_PWD_CONFIG", 0x3579},  {"CODER_SERVICE_PWD_FAULT", 0x468A},
    {"CODER_SERVICE_PWD_ACT_CORR", 0x579B}, {"CODER_SERVICE_PWD_EE_DNLD", 0x68AC}};

// Collects every S_PORT_ record from every repeat group (template kind 1) of the interface block,
// in field order. A null block gives none.
std::vector<ust_fld*> service_port_inputs(ust_block* iface) {
  std::vector<ust_fld*> v;
  if (!iface) return v;
  for (auto& f : iface->flds)
    if (f.tpl && f.tpl->kind == 1)
      for (auto& s : f.sub)
        if (s.name.rfind("S_PORT_", 0) == 0) v.push_back(&s);
  return v;
}

// With only the main device, each routine passes its arguments straight to VURE_devControl.
void plain_terminal_routines() {
  f_serv.print("void gotoxy(int p, int c, int r)\n");
  f_serv.print("   {\n");
  f_serv.print("   VURE_devControl(p, SCREEN_POSITION, c, r);\n");
  f_serv.print("   } \n \n");
  f_serv.print("void clear_screen(int p)\n");
  f_serv.print("   {\n");
  f_serv.print("   VURE_devControl(p, SCREEN_CLEAR, 0, 0);\n");
  f_serv.print("   }\n\n");
  f_serv.print("void clear_line(int p, int r)\n");
  f_serv.print("   {\n");
  f_serv.print("   VURE_devControl(p, LINE_CLEAR, r, 0);\n");
  f_serv.print("   }\n\n");
}

// Device p is compared against SERVICE_DEVICE and then against each extra port. An extra port uses
// SCREEN_POSITION2 for positioning and clears only rows below 2. A device that matches none of
// them does nothing.
void port_terminal_routines() {
  f_serv.print("void gotoxy(int p, int c, int r)\n");
  f_serv.print("   {\n");
  f_serv.print("   if (p == SERVICE_DEVICE)\n");
  f_serv.print("      VURE_devControl(p, SCREEN_POSITION, c, r);\n");
  // The loop starts at 1 because entry 0 is covered by the SERVICE_DEVICE branch.
  for (size_t i = 1; i < service_ports.size(); ++i) {
    f_serv.print("   else if (p == %s)\n", service_ports[i].device.c_str());
    f_serv.print("      VURE_devControl(p, SCREEN_POSITION2, c, r);\n");
  }
  f_serv.print("   }\n\n");
  f_serv.print("void clear_screen(int p)\n");
  f_serv.print("   {\n");
  f_serv.print("   if (p == SERVICE_DEVICE)\n");
  f_serv.print("      VURE_devControl(p, SCREEN_CLEAR, 0, 0);\n");
  for (size_t i = 1; i < service_ports.size(); ++i) {
    f_serv.print("   else if (p == %s)\n", service_ports[i].device.c_str());
    f_serv.print("      VURE_devControl(p, SCREEN_CLEAR, 0, 0);\n");
  }
  f_serv.print("   }\n\n");
  f_serv.print("void clear_line(int p, int r)\n");
  f_serv.print("   {\n");
  f_serv.print("   if (p == SERVICE_DEVICE)\n");
  f_serv.print("      VURE_devControl(p, LINE_CLEAR, r, 0);\n");
  for (size_t i = 1; i < service_ports.size(); ++i) {
    f_serv.print("   else if((p==%s) && (r<2))\n", service_ports[i].device.c_str());
    f_serv.print("      VURE_devControl(p,LINE_CLEAR, r, 0);\n");
  }
  f_serv.print("   }\n\n");
}

// The password tables and identification strings, with n entries per table.
// The simulation form (control_id_text) starts the control ID with the
// control's own text; a target build leaves it empty.
void password_tables_and_ids(int n, bool control_id_text) {
  // Each table gets n zeroed entries, one per service task.
  for (const char* t : pwd_tables) f_ee.print("short %s[%d]={0};\n", t, n);
  for (const char* t : pwd_tables) f_hdr.print("extern short %s[];\n", t);
  f_ee.print("char ee_ConfigID[MAX_NV_ID_LEN+1]={0};\n");
  // The simulation form also indents its line. An empty control ID, or one that is just a pair of
  // quotes, still gives a zeroed array.
  if (!control_id_text)
    f_ee.print("char ee_ControlID[MAX_NV_ID_LEN+1]={0};\n");
  else if (control_id.empty() || control_id == "\"\"")
    f_ee.print("      char ee_ControlID[MAX_NV_ID_LEN+1]={0};\n");
  else
    f_ee.print("      char ee_ControlID[MAX_NV_ID_LEN+1]=%s;\n", control_id.c_str());
  for (int i = 1; i <= 4; ++i) f_ee.print("char ee_Custom%d[MAX_NV_STR_LEN+1]={0};\n", i);
  f_hdr.print("extern char ee_ConfigID[];\n");
  f_hdr.print("extern char ee_ControlID[];\n");
  for (int i = 1; i <= 4; ++i) f_hdr.print("extern char ee_Custom%d[];\n", i);
  f_ram.print("char ram_ConfigID[MAX_NV_ID_LEN+1];\n");
  f_ram.print("char ram_ControlID[MAX_NV_ID_LEN+1];\n");
  for (int i = 1; i <= 4; ++i) f_ram.print("char ram_Custom%d[MAX_NV_STR_LEN+1];\n", i);
  f_hdr.print("extern char ram_ConfigID[];\n");
  f_hdr.print("extern char ram_ControlID[];\n");
  for (int i = 1; i <= 4; ++i) f_hdr.print("extern char ram_Custom%d[];\n", i);
}

// The generated process waits for app_inited and then for one second. After that it loops every
// 330 ms. When the device behind serv_dev changes, it switches that device to ASCII and flushes
// it. Before the wait and signal pair, it caps the screen mutex count at 1.
void display_update_process() {
  f_serv.print("extern VLOS_PROCESS do_service(void *pParam);\n");
  f_serv.print("extern int resynced_unit[];\n\n");
  f_serv.print("VLOS_PROCESS do_update_values(void *pParam)\n");
  f_serv.print("   {\n");
  f_serv.print("   /* Retrieve Process Parameter */\n");
  f_serv.print("   struct s_g *g_ptr = (struct s_g *)pParam;\n");
  f_serv.print("   int serv_port;\n");
  f_serv.print("   g_ptr->sleep_scr_cnt = sleep_scr_val; /* Fixed MHT */\n\n");
  f_serv.print("   VLOS_WaitSemaphore(app_inited, VLOS_NOTIMELIMIT);\n");
  f_serv.print("   VLOS_SleepMillisec(1000);\n");
  f_serv.print("   serv_port = *(g_ptr->serv_dev);\n");
  f_serv.print("   while(1)\n");
  f_serv.print("      {\n");
  f_serv.print("      if (*(g_ptr->serv_dev) != serv_port)\n");
  f_serv.print("         {\n");
  f_serv.print("         serv_port = *(g_ptr->serv_dev);\n");
  f_serv.print("         VURE_devControl(serv_port, TCPROTOCOL, ASCII, 0);\n");
  f_serv.print("         VURE_devControl(serv_port, TCFLUSH, 0,0);\n");
  f_serv.print("         }\n");
  f_serv.print("      if (scount(g_ptr->scr_mutex) > 1)\n");
  f_serv.print("         {\n");
  f_serv.print("         sreset(g_ptr->scr_mutex, 1);\n");
  f_serv.print("         }\n");
  f_serv.print("      wait(g_ptr->scr_mutex); /*decrmnt and block if neg*/\n");
  f_serv.print("      signal(g_ptr->scr_mutex); /* increment */ \n");
  f_serv.print("      VLOS_SleepMillisec(330);\n");
  f_serv.print("      }\n");
  f_serv.print("   }\n\n");
}

}  // namespace

// Reads the level's environment setting, or returns the default when the setting is unset. strtoul
// with base 0 accepts decimal, "0x" hex and leading-zero octal, so "0x12AB" gives 4779. The run
// exits with status 2 on empty text, trailing characters, overflow, a leading '-', or any value
// above 0xFFFF.
unsigned service_default_password(int level) {
  const password_setting& s = pwd_settings[level];
  if (!host::has_env(s.name)) return s.dflt;
  const std::string text = host::get_env(s.name);
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno != 0 || v > 0xFFFF || text[0] == '-') {
    con("\n\nERROR:  The setting %s must be a 16-bit value.\n\n", s.name);
    coder_exit(2);
  }
  return static_cast<unsigned>(v);
}

// Fills service_ports and service_task_count, and writes the terminal routines for target builds
// without ZEPH. Simulation builds count one task and write nothing. ZEPH builds keep only the main
// port entry.
void gen_service_port_support(ust_block* iface) {
  service_ports.assign(1, {"SERVICE_DEVICE", "2"});
  if (simulate_mode) {
    service_task_count = 1;
    return;
  }
  if (pf_zeph) return;
  service_task_count = 1;
  f_ram.print("int serv_ports_used[5];\n");
  f_hdr.print("extern int serv_ports_used[];\n");
  ust_fld* ll = iface ? find_field(iface->flds, "LL_BLK") : nullptr;
  // When the interface has no LL_BLK naming an existing block, a stub _check_service_print is
  // written that only clears tunable_print.
  if (!iface || !ll || ll->value.empty() || !find_block(block_tree, unquote(ll->value))) {
    f_serv.print("int tunable_print;\n");
    f_hdr.print("extern void _check_service_print(void);\n");
    f_serv.print("void _check_service_print(void)\n");
    f_serv.print("   {\n");
    f_serv.print("   tunable_print = FALSE;\n");
    f_serv.print("   }\n\n");
  }
  const std::vector<ust_fld*> ports = service_port_inputs(iface);
  // When the first S_PORT_ input is unconnected or absent, only the main device is served and the
  // plain routines are written.
  if (ports.empty() || !ports[0]->src) {
    plain_terminal_routines();
    return;
  }
  // The connected ports take the entries 1, 2, ... in port order.
  for (ust_fld* p : ports) {
    if (!p->src) continue;
    ++service_task_count;
    service_ports.push_back({p->value, "20"});
  }
  port_terminal_routines();
}

void check_service_ports(ust_block*) {}

// Writes init_service into the service file and set_service_pwds into the init file. Both bodies
// are opened before the task loop and closed after it, so each pass adds one task's lines to both.
void gen_service_process(int n) {
  // 1.
  if (service_ports.empty()) service_ports.assign(1, {"SERVICE_DEVICE", "2"});
  // 2.
  if (simulate_mode) {
    // Simulation builds get one password entry per table and nothing else.
    password_tables_and_ids(1, true);
    return;
  }
  // 3-4.
  if (!pf_zeph) display_update_process();
  f_hdr.print("extern struct s_g _g[%d];\n", n);
  f_serv.print("struct s_g _g[%d];\n", n);
  f_hdr.print("extern void init_service(int restart);\n");
  f_serv.print("void init_service(int restart) {\n");
  f_serv.print("   struct s_g * g_ptr;\n");
  // 5-7.
  password_tables_and_ids(n, false);
  f_ram.print("int service_device0;\n");
  f_hdr.print("extern int service_device0;\n");
  f_hdr.print("extern void set_service_pwds(void);\n");
  f_init.print("\nvoid set_service_pwds(void)\n");
  f_init.print("   {\n");
  f_init.print("   Uint16 x;\n");
  f_init.print("   char * px = (char *) &x;\n");
  f_init.print("   char * ptr;\n");
  f_init.print("   struct s_g * g_ptr;\n");
  // 8.
  for (int i = 0; i < n; ++i) {
    // A task beyond the recorded ports uses the main device with l_c "2".
    const service_port p = static_cast<size_t>(i) < service_ports.size() ? service_ports[static_cast<size_t>(i)]
                                                                          : service_port{"SERVICE_DEVICE", "2"};
    f_serv.print("   g_ptr = (struct s_g *)&_g[%d];\n", i);
    // Task 0 copies the device into service_device0 and points at that copy. Every other task
    // points straight at its port's device variable.
    if (i == 0) {
      f_serv.print("   service_device0 = %s;\n", p.device.c_str());
      f_serv.print("   g_ptr->serv_dev = &service_device0;\n");
    } else {
      f_serv.print("   g_ptr->serv_dev = &%s;\n", p.device.c_str());
    }
    f_serv.print("   g_ptr->l_c = %s;\n", p.l_c.c_str());
    if (!pf_zeph) {
      // On a restart, the task's previous process is killed before it is set up again; ZEPH builds
      // skip this.
      f_serv.print("   if (restart == TRUE)\n");
      f_serv.print("      VLOS_KillProcess(g_ptr->serv_pid);\n");
    }
    f_init.print("   serv_ports_used[%d] = TRUE;\n", i);
    f_init.print("   g_ptr = (struct s_g *)&_g[%d];\n", i);
    f_init.print("   if (new_application_flag == TRUE)\n");
    f_init.print("      {\n");
    // For a new application, each password is stored one byte at a time. After each byte, the code
    // waits in 10 ms steps until it reads back. A value of 0x12AB is written as x = ((0x12 << 8) +
    // 0xab).
    for (int level = 0; level < 6; ++level) {
      const unsigned pwd = service_default_password(level);
      f_init.print("      ptr = (char *)&%s[%d];\n", pwd_tables[level], i);
      f_init.print("      x = ((0x%02x << 8) + 0x%02x);\n", (pwd >> 8) & 0xFF, pwd & 0xFF);
      f_init.print("      *ptr = *px;\n");
      f_init.print("      while(*ptr != *px)\n");
      f_init.print("          VLOS_SleepMillisec(10);\n");
      f_init.print("      *(ptr+1) = *(px+1);\n");
      f_init.print("      while(*(ptr+1) != *(px+1))\n");
      f_init.print("          VLOS_SleepMillisec(10);\n");
    }
    f_init.print("      }\n");
    f_init.print("   g_ptr->service_pwd = service_pwds[%d];\n", i);
    f_init.print("   g_ptr->debug_pwd   = debug_pwds[%d];\n", i);
    f_init.print("   g_ptr->config_pwd  = config_pwds[%d];\n", i);
    f_init.print("   g_ptr->fault_pwd   = fault_pwds[%d];\n", i);
    f_init.print("   g_ptr->act_corr_pwd= act_corr_pwds[%d];\n", i);
    f_init.print("   g_ptr->ee_dnld_pwd = ee_dnld_pwds[%d];\n", i);
    f_serv.print("   g_ptr->service_number = %d;\n", i);
  }
  // 9-10.
  for (int i = n; i <= 4; ++i) f_init.print("   serv_ports_used[%d] = FALSE;\n", i);
  f_init.print("   }\n");
  f_serv.print("}\n \n");
}

// Must run between runs; otherwise service_ports keeps the previous run's ports.
void reset_service_process() {
  service_task_count = 0;
  service_ports.clear();
}
