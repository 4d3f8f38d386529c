// CANopen device applications for the device generator tests: a port and
// its CANopen network listing the devices, the CAN start-up run in-process,
// storage slots for a device's records, the dispatcher, and a host program
// that runs the generated code against a small fake CANopen runtime.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "can/can_fixture.h"
#include "canopen/canopen.h"
#include "core/pieces.h"

namespace co_test {

using can_test::block;
using can_test::port;
using gen_test::count_of;
using gen_test::has;
using gen_test::values;

// A CANopen network of the 10 ms group, enabled, with its own node id 5.
inline std::string network(const std::string& name, const std::vector<std::string>& pdo,
                           const std::vector<std::string>& nmt = {}, values v = {}) {
  v.emplace("CAN_NTW_EN", "TRUE");
  v.emplace("NODE_ID", "5");
  return block("COPEN_NTW", name, v, {{"RPTpdo", "PDO_", pdo}, {"RPTnmt", "MSG_", nmt}});
}
// Constant values for the inputs of a type that have no default, as the
// editor writes them for an unconnected pin.
inline values input_constants(const std::string& type, values v) {
  load_template_table();
  if (const blk_template* t = find_template(template_table, type))
    for (const fld_template* f = t->fields; f; f = f->next) {
      if (f->kind == 1 || f->dir.find('<') == std::string::npos || !f->dflt.empty()) continue;
      const char letter = f->type_letter();
      v.emplace(f->name, letter == 'A' ? "0.0" : letter == 'B' ? "FALSE" : "0");
    }
  return v;
}
// A device of the given type with its node id, in the 10 ms group.
inline std::string device(const std::string& type, const std::string& name, const std::string& node = "1",
                          values v = {}) {
  v.emplace("NODE_ID", node);
  return block(type, name, input_constants(type, v));
}

struct app : can_test::app {
  app() {
    const auto dir = std::filesystem::path(f_hdr.path()).parent_path();
    f_kill.open((dir / "f_kill").string(), "w+");
  }
  ~app() { f_kill.close(); }

  std::string kill() {
    std::fflush(f_kill.fp());
    return e2e::read_file(f_kill.path());
  }
  std::string hdr() { return file("tmp_hdr.h"); }
  std::string vlsp() { return file("tmp_vlsp.c"); }

  // Notes how far each file has been written (after the start-up), so that
  // since() gives what the generators wrote after it.
  void mark() {
    for (const char* n : {"tmp_hdr.h", "tmp_ram.c", "tmp_init.c", "tmp_vlsp.c"}) marks_[n] = file(n).size();
  }
  std::string since(const std::string& name) {
    auto it = marks_.find(name);
    return file(name).substr(it == marks_.end() ? 0 : it->second);
  }
  // The compile check with the task temporaries of the device code.
  std::string check() { return compile_check("REAL* tptr1; INTEGER* tpti1; uint8 tuc1;"); }

  // Gives every value record of the block but its enable, node id, bit count
  // and rate group
  // a slot of its type's array from first on, as the storage passes would
  // for outputs and linked inputs.
  ust_block* slots(const std::string& name, int first) {
    ust_block* b = block(name);
    gen_test::give_slots(b, first, [](const ust_fld& f) {
      const std::string& n = f.tpl->name;
      const char t = f.tpl->type_letter();
      return f.tpl->kind != 1 && t != '%' && t != 'C' && n != "RATEGRP" && n != "NODE_ID" && n != "BITS" &&
             !(n.size() > 3 && n.compare(n.size() - 3, 3, "_EN") == 0) &&
             n != "ENABLE";
    });
    return b;
  }
  // Reads the blocks, numbers the ports from 0, gives the named devices
  // their slots (so that the set-up writes their storage) and runs the
  // CAN start-up.
  void launch(const std::string& blocks, const std::vector<std::string>& ports,
              const std::vector<std::pair<std::string, int>>& slotted) {
    read(blocks);
    for (size_t i = 0; i < ports.size(); ++i)
      if (!ports[i].empty()) number(ports[i], static_cast<int>(i));
    for (const auto& [name, first] : slotted) slots(name, first);
    gen_init_can_protocols(block_tree);
  }
  // The dispatcher on a block, as the code-generation frame calls it.
  void gen(const std::string& name) {
    ust_block* b = block(name);
    ASSERT_TRUE(network_block_codegen(b->type(), b)) << name;
  }

 private:
  std::map<std::string, size_t> marks_;
};

// Runs f with "y" as the user's answer to the coder's prompts.
template <typename F>
void answering_yes(F f) {
  const std::string path = (std::filesystem::temp_directory_path() / "co-test-answer").string();
  e2e::write_file(path, "y\n");
  autorun_mode = false;
  if (!std::freopen(path.c_str(), "r", stdin)) ADD_FAILURE() << "stdin";
  testing::internal::CaptureStdout();
  f();
  testing::internal::GetCapturedStdout();
  autorun_mode = true;
  if (!std::freopen("/dev/null", "r", stdin)) ADD_FAILURE() << "stdin";
  std::remove(path.c_str());
}

// The slot text a record was given by app::slots.
inline std::string slot(ust_block* b, const std::string& field) { return gen_test::rec(b, field).value; }

// Compiles a C program with the stand-in runtime's headers in the output
// files' folder and runs it; what it printed ("" and a failure when it
// does not build).
inline std::string compile_and_run(const std::string& c) {
  const std::string dir = std::filesystem::path(f_hdr.path()).parent_path().string();
  e2e::write_file(dir + "/host.c", c);
  const std::string cmd = "cc -std=gnu99 -w -I " + e2e::quote(RUNTIME_INCLUDE) + " -o " + e2e::quote(dir + "/host") +
                          " " + e2e::quote(dir + "/host.c") + " > " + e2e::quote(dir + "/host.out") + " 2>&1 && " +
                          e2e::quote(dir + "/host") + " > " + e2e::quote(dir + "/run.out");
  if (std::system(cmd.c_str()) != 0) {
    ADD_FAILURE() << e2e::read_file(dir + "/host.out") << "\n--- host.c ---\n" << c;
    return "";
  }
  return e2e::read_file(dir + "/run.out");
}

// Compiles the generated text into a host program with a fake CANopen
// runtime on ports A and B: receive rows and FIFO rows, sends printed
// ("PDO n len: bytes", "SDO cob: bytes"), an SDO reply the test sets up
// (sdo_reply / sdo_reply_on), and processes that run until their sleep of
// stop_ms has been called stop_count times. The task code is cycle(), the
// start-up code init(); main_body runs them. Returns what it printed.
inline std::string host_run(app& a, const std::string& main_body) {
  std::string c =
      "#include \"coder_runtime.h\"\n#include <stdio.h>\n#include <string.h>\n#include <setjmp.h>\n";
  for (const auto& n : rc_table()) c += "#define " + n.name + " " + rc_fixed_text(n.value) + "\n";
  c += R"(#define IDREQSDOINITIAL 0
#define IDREQSDOOK 1
#define IDREQSDOABORT 2
#define IDREQSDOTIMEOUT 3
REAL mr_r[2000]; INTEGER mr_i[2000]; VLBOOLEAN mr_b[2000];
RxPdoBufferType RxPdoBufferA[64], RxPdoBufferB[64];
uint8 COAFifoTx[64][8], COBFifoTx[64][8];
ClientSdoResponseStruct ResponseDataSdo1A, ResponseDataSdo2A, ResponseDataSdo3A, ResponseDataSdo1B;
SdoCommunicationStruct cSdo1A, cSdo2A, cSdo3A, cSdo1B;
int RmtChassisTStat[8];
VLBOOLEAN VmeMasterController = 1;
int firstTimeKVQ = 1, firstTimeZMR = 1, firstTimeWXJ = 1, firstTimeCO_MORVIX = 1;
void disable(int* ps) { (void)ps; }
void restore(int ps) { (void)ps; }
void enable(void) {}
static uint8 (*fifo(int port))[8] { return port == CANPORT_A ? COAFifoTx : COBFifoTx; }
void CanOpenSendPdoNow(int port, int pdo, int length) {
  int i;
  printf("PDO %d %d:", pdo, length);
  for (i = 0; i < length; i++) printf(" %02X", fifo(port)[pdo - 1][i]);
  printf("\n");
}
static uint8 sdo_reply[8];
static int sdo_reply_on;
void CanOpenSendNmtNow(int port, int cob, CanOpenMessageSt* m, int flag) {
  int i;
  (void)port; (void)flag;
  printf("SDO %X:", cob);
  for (i = 0; i < 8; i++) printf(" %02X", m->DataByte[i]);
  printf("\n");
  if (sdo_reply_on) {
    ResponseDataSdo1A.ReceiveFlag = 1;
    memcpy(ResponseDataSdo1A.ReceiveData, sdo_reply, 8);
  }
}
static jmp_buf stop;
static int stop_ms = -1, stop_count;
void VLOS_SleepMillisec(int ms) {
  if (ms == stop_ms && --stop_count == 0) longjmp(stop, 1);
}
VLOS_PROCESSID VLOS_CreateProcess(VLOS_PROCESS fn, int stack, int prio, const char* name, int arg) {
  (void)fn; (void)stack; (void)prio; (void)arg;
  printf("start %s\n", name);
  return 1;
}
int VLOS_ResumeProcess(VLOS_PROCESSID pid) { return pid; }
void VLOS_KillProcess(VLOS_PROCESSID pid) { (void)pid; }
REAL VURE_vmeRdReal(unsigned long a) { (void)a; return 0; }
unsigned short VURE_vmeRdUint16(unsigned long a) { (void)a; return 0; }
void VURE_vmeWrReal(unsigned long a, REAL v) { (void)a; (void)v; }
void VURE_vmeWrUint16(unsigned long a, unsigned short v) { (void)a; (void)v; }
#define RUN_PROCESS(call, ms, count) do { stop_ms = (ms); stop_count = (count); if (!setjmp(stop)) call; } while (0)
)";
  c += a.since("tmp_hdr.h") + "\n" + a.since("tmp_ram.c") + "\n" + a.since("tmp_vlsp.c") + "\n";
  c += "static void init(void) {\n INTEGER ti1; int ps;\n" + a.since("tmp_init.c") + "\n}\n";
  c += "static void cycle(void) {\n REAL tr1, tr2, tr3, tr4, tr5; INTEGER ti1, ti2, ti3, ti4, ti5, ti6, ti7;\n"
       " unsigned int tusl1 = 0, tusl2 = 0; uint8 tuc1; REAL* tptr1; INTEGER* tpti1; int ps;\n" +
       a.code() + "\n}\n";
  c += "int main(void) {\n" + main_body + "\nreturn 0;\n}\n";
  return compile_and_run(c);
}

}  // namespace co_test
