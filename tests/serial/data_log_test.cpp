// DATA_LOG: the ring buffer's sizes, declarations and sampling code, the
// print process with its text print and e-mail, and the refusals.
#include <string>
#include <vector>

#include "modbus_fixture.h"

using gen_test::count_of;
using gen_test::has;
using gen_test::rec;
using sio_test::run;

namespace {

// A DATA_LOG of the given group with na analog and nb boolean entries, fed
// from its F_PORT; further value lines in extra.
std::string data_log(const std::string& name, int na, int nb, sio_test::values extra = {},
                     const std::string& group = "\"10\"") {
  // Every setting input starts as a constant with a known value. The RATEGRP group is passed in,
  // and the e-mail addresses come back in the SMTP commands that the host tests check.
  sio_test::values v = {{"RATEGRP", group}, {"START_LOG", "FALSE"}, {"STOP_LOG", "FALSE"}, {"PRINT", "FALSE"},
                        {"EMAIL_TO", "\"to@example.com\""}, {"EMAIL_FROM", "\"from@example.com\""}};
  // The entry names a1..an and b1..bn appear in the printed header as "NA,a1" and so on.
  for (int i = 1; i <= na; ++i) v["A_STR_" + std::to_string(i)] = "\"a" + std::to_string(i) + "\"";
  for (int i = 1; i <= nb; ++i) v["B_STR_" + std::to_string(i)] = "\"b" + std::to_string(i) + "\"";
  // The extra lines go in last, so they can override any default above.
  for (auto& [k, x] : extra) v[k] = x;
  // RPTa and RPTb set how many analog and boolean entry groups the template repeats.
  return gen_test::template_block("DATA_LOG", name, v, {{"RPTa", na}, {"RPTb", nb}});
}

// A data log on ZEPH: the block with storage from 600 on and its F_PORT fed.
struct log_app : modbus_test::app {
  gen_test::feeds p;
  ust_block* b = nullptr;
  std::string c;
  // Reads the blocks, keeps the named block and its C name for building expected text, and feeds
  // F_PORT from mr_i[40]. The host runs set mr_i[40] to choose the serial port 2 or the TCP port
  // 3.
  explicit log_app(const std::string& blocks, const std::string& name = "DLOG", bool zeph = true)
      : modbus_test::app(zeph) {
    read(blocks);
    b = sio_test::app::block(name);
    c = b->cname;
    p.link(rec(b, "F_PORT"), "mr_i[40]");
  }
  // Joins the cycle code and every generated file. Tests use it to check that a run wrote nothing,
  // or to count text across all outputs.
  std::string all() {
    std::string s = g.code();
    for (const char* f : {"tmp_hdr.h", "tmp_ram.c", "tmp_rt_v.c", "tmp_rtx.c", "tmp_init.c", "tmp_vlsp.c", "f_kill"})
      s += text(f);
    return s;
  }
};

TEST(DataLog, BufferSizesAndDeclarations) {
  // 1 KB gives a 256-entry array. Three analog entries plus the linked boolean make a line length
  // of 4, and 256 / 4 gives the 64 lines.
  log_app a(data_log("DLOG", 3, 1, {{"MEM_SIZE_KB", "1"}}));
  // Without this link the boolean entry does not count as a column; the first case of
  // BooleanColumns shows a line length of 3.
  a.p.link(rec(a.b, "B_IN_1"), "mr_b[41]");
  auto r = run([&] { EXPECT_TRUE(sio_block_codegen("DATA_LOG", a.b, 0)); });
  ASSERT_EQ(r.code, -1) << r.out;
  const std::string& c = a.c;
  EXPECT_TRUE(has(a.text("tmp_rt_v.c"), "REAL " + c + "_Array[256];\n")) << a.text("tmp_rt_v.c");
  const std::string init = a.text("tmp_init.c");
  EXPECT_TRUE(has(init, "   " + c + "_NumLines = 64;\n   " + c + "_LineLength = 4;\n   *" + c + "_LineOn = 0;\n")) << init;
  EXPECT_TRUE(has(init, "   using_data_log = TRUE;\n"));
  EXPECT_TRUE(has(a.g.code(), " =(int)((float)" + std::string(rec(a.b, "T_RATE2").value) + " * (float)0.640000);\n"))
      << a.g.code();
  // Start-up clears all 256 entries and sets the write pointer back to the start of the array.
  EXPECT_TRUE(has(a.text("tmp_rtx.c"), "for (ti1=0;ti1<256; " + c + "_Aptr++,ti1++)\n   *" + c + "_Aptr = RC_0_0;\n" + c +
                                           "_Aptr = " + c + "_SAptr;\n"));
  // The stop index is declared in the header and defined once.
  EXPECT_TRUE(has(a.text("tmp_hdr.h"), "extern int  " + c + "_TLineOn;\n   extern REAL " + c + "_Array[];\n"));
  // The header's extern and the single definition make two matches; a second definition would make
  // three.
  EXPECT_EQ(count_of(a.all(), "int  " + c + "_TLineOn;"), 2);
  // The number in DLogLocationVal counts the data-log blocks, so the second block in a later test
  // gets DLogLocationVal2.
  EXPECT_TRUE(has(a.text("tmp_vlsp.c"), "int DLogLocationVal1=0;\nVLOS_PROCESS " + c + "(void *pParam)\n{\n"));
  EXPECT_EQ(a.text("f_kill"), "   if (_" + c + "pid != 0)\n      VLOS_KillProcess(_" + c + "pid);\n");
  EXPECT_EQ(data_log_declared, 1);
  EXPECT_EQ(a.g.compile_check(), "");
}

// The generated files as separate objects, each with the header, built
// without common symbols and linked together: a definition in the header
// would be made in every object.
TEST(DataLog, EachVariableIsDefinedOnce) {
  // Two analog and two boolean entries are used so that the boolean columns get their own
  // declarations as well.
  log_app a(data_log("DLOG", 2, 2));
  ASSERT_EQ(run([&] { gen_data_log(a.b); }).code, -1);
  e2e::workdir w;
  std::string head = "#include \"coder_runtime.h\"\n";
  // Each rc_table constant becomes a #define, the way the generated code expects to find it.
  for (const auto& n : rc_table()) head += "#define " + n.name + " " + rc_fixed_text(n.value) + "\n";
  // The memory arrays are only declared in the shared prelude and are defined once, in ram.c.
  head += "extern REAL mr_r[]; extern INTEGER mr_i[]; extern VLBOOLEAN mr_b[]; extern struct time_event mr_t[];\n"
          "extern STRNG mr_c[];\n#include \"tmp_hdr.h\"\n";
  w.write("tmp_hdr.h", a.text("tmp_hdr.h"));
  w.write("ram.c", head + "REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000]; struct time_event mr_t[1000];\n"
                          "STRNG mr_c[1000];\n" + a.text("tmp_ram.c"));
  w.write("rt_v.c", head + a.text("tmp_rt_v.c"));
  w.write("vlsp.c", head + a.text("tmp_vlsp.c"));
  w.write("init.c", head + "void rtinit(void) {\n int i, j, ti1;\n" + a.text("tmp_rtx.c") + "}\nvoid init(void) {\n" +
                        a.text("tmp_init.c") + "}\nvoid task(void) {\n" + a.g.code() + "}\n");
  // -fno-common turns two tentative definitions of one name into a link error. ld -r then links
  // the objects without needing a main.
  const std::string cmd = "cd " + e2e::quote(w.path().string()) +
                          " && for f in ram rt_v vlsp init; do cc -std=gnu99 -w -fno-common -c -I . -I " +
                          e2e::quote(RUNTIME_INCLUDE) + " $f.c -o $f.o || exit 1; done" +
                          " && ld -r -o all.o ram.o rt_v.o vlsp.o init.o > ld.out 2>&1";
  EXPECT_EQ(std::system((cmd + " > cc.out 2>&1").c_str()), 0) << w.read("cc.out") << w.read("ld.out");
}

TEST(DataLog, BooleanColumns) {
  struct {
    int nb;
    bool linked;
    int line_length;
  } cases[] = {{1, false, 3}, {1, true, 4}, {2, false, 5}};
  for (const auto& k : cases) {
    log_app a(data_log("DLOG", 3, k.nb));
    if (k.linked) a.p.link(rec(a.b, "B_IN_1"), "mr_b[41]");
    ASSERT_EQ(run([&] { gen_data_log(a.b); }).code, -1);
    EXPECT_TRUE(has(a.text("tmp_init.c"), "_LineLength = " + std::to_string(k.line_length) + ";\n")) << k.nb;
    // The sampling code stores one boolean per column; for example, the linked case with one
    // boolean expects exactly one store.
    EXPECT_EQ(count_of(a.g.code(), "      *(int *)" + a.c + "_Aptr++ = "), k.line_length - 3) << k.nb;
    EXPECT_EQ(count_of(a.text("tmp_vlsp.c"), "                 VURE_devPrintf(ti1,\"%s,%s\\n\",\"NA\",\"b"),
              k.line_length - 3);
  }
}

TEST(DataLog, ValueCallsOfEightAnalogAndTwentyBoolean) {
  // Nine analog entries are one more than a single print call takes, and 4 KB gives room for a
  // line of that size.
  log_app a(data_log("DLOG", 9, 1, {{"MEM_SIZE_KB", "4"}}));
  a.p.link(rec(a.b, "B_IN_1"), "mr_b[41]");
  ASSERT_EQ(run([&] { gen_data_log(a.b); }).code, -1);
  const std::string v = a.text("tmp_vlsp.c");
  // The print writes the first eight analog values with one call, the ninth with a second call,
  // and the boolean, at offset 9, with a third call that ends the line.
  std::string eight = "               VURE_devPrintf(ti1,\"";
  for (int k = 0; k < 8; ++k) eight += "%6.3f,";
  eight += "\"\n";
  for (int k = 0; k < 8; ++k) eight += "                                    ,*(t_array_ptr+" + std::to_string(k) + ")\n";
  eight += ");\n";
  EXPECT_TRUE(has(v, eight + "               VURE_devPrintf(ti1,\"%6.3f,\"\n                                    ,*(t_array_ptr+8)\n);\n"
                             "               VURE_devPrintf(ti1,\"%1d\\n\"\n                                    ,*(b_array_ptr+9)\n);\n"))
      << v;
  // The source name of a linked entry, "NA" of a constant one.
  EXPECT_TRUE(has(v, "                  VURE_devPrintf(ti1,\"%s,%s\\n\",\"NA\",\"a1\");\n")) << v;
  EXPECT_EQ(a.g.compile_check(), "");
}

TEST(DataLog, SimulationWritesOnlyItsComment) {
  for (bool zeph : {false, true}) {
    log_app a(data_log("DLOG", 1, 1), "DLOG", zeph);
    // The flag is reset before the assertion, so a failure cannot leave simulation mode on for
    // later tests.
    simulate_mode = true;
    auto r = run([&] { gen_data_log(a.b); });
    simulate_mode = false;
    ASSERT_EQ(r.code, -1) << r.out;
    EXPECT_EQ(a.all(), "   //Don't create DATA_LOG for simulation: DLOG\n");
    EXPECT_EQ(data_log_count, 0);
  }
}

TEST(DataLog, TwoBlocksOnZephAndTheOneBlockRuleElsewhere) {
  {
    log_app a(data_log("DLOG", 1, 1) + data_log("DLOG2", 1, 1));
    // The second block's storage starts at 800 so it does not overlap the first block's storage
    // from 600, and it gets its own F_PORT feed.
    ust_block* second = a.sio_test::app::block("DLOG2", 800);
    a.p.link(rec(second, "F_PORT"), "mr_i[42]");
    ASSERT_EQ(run([&] { gen_data_log(a.b); gen_data_log(second); }).code, -1);
    const std::string v = a.text("tmp_vlsp.c");
    EXPECT_TRUE(has(v, "int DLogLocationVal1=0;\nVLOS_PROCESS " + a.c + "(void *pParam)\n"));
    EXPECT_TRUE(has(v, "int DLogLocationVal2=0;\nVLOS_PROCESS " + second->cname + "(void *pParam)\n"));
    // Start-up resumes one process for each block.
    EXPECT_EQ(count_of(a.text("tmp_init.c"), "   VLOS_ResumeProcess(_"), 2);
    EXPECT_EQ(a.g.compile_check(), "");
  }
  {
    // Off ZEPH only one DATA_LOG is allowed. The switched-off first block writes nothing, yet it
    // still uses up that single place, and the check refuses the second block.
    log_app a(data_log("DLOG", 1, 1, {{"B_ENABLE", "FALSE"}}) + data_log("DLOG2", 1, 1), "DLOG", false);
    auto first = run([&] { gen_data_log(a.b); });
    EXPECT_EQ(first.code, -1) << "a switched-off block passes the platform check";
    EXPECT_EQ(a.all(), "");
    auto second = run([&] { gen_data_log(a.g.block("DLOG2")); });
    EXPECT_EQ(second.code, 2);
    EXPECT_TRUE(has(second.out, "\n\n\n\n\n\nError in DATA_LOG - block may only be used once per application with this CPU\n"))
        << second.out;
  }
}

TEST(DataLog, Refusals) {
  struct {
    const char* name;
    bool zeph, simulate, dummies;
    sio_test::values v;
    bool feed_f_port;
    std::string message;
  } cases[] = {
      {"e-mail off ZEPH", false, false, false, {{"EMAIL_SEL", "TRUE"}}, true,
       "\n\n\n\nERROR:  DATA_LOG -DLOG- SMTP Mail Client is not implemented for this\n"
       "        platform.  Please remove any connection to the EMAIL_SEL\n        input and run the coder again.\n\n\n\n\n"},
      {"e-mail in a simulation", false, true, false, {{"EMAIL_SEL", "true"}}, true,
       "ERROR:  DATA_LOG -DLOG- SMTP Mail Client is not implemented for this\n"},
      {"switched off with dummies", true, false, true, {{"B_ENABLE", "FALSE"}}, true,
       "Error on block: DLOG.  Do not use B_ENABLE constant FALSE with EQEL.\n"},
      {"no platform", false, false, false, {}, true,
       "Error in DATA_LOG-This block is supported in the - \n                    EC096, CPU_073,CPU_058 and VED_IDU"},
      {"F_PORT open", true, false, false, {}, false,
       "\n\n\n\nERROR:  When using the DATA_LOG block, the F_PORT must be\n        connected to a valid port.\n\n\n\n\n"},
      {"T_PORT open", true, false, false, {{"PORT_SEL", "TRUE"}}, true,
       "\n\n\n\nERROR:  When using the DATA_LOG block, the T_PORT must be\n        connected to a valid port.\n\n\n\n\n"},
      {"hexadecimal records", true, false, false, {{"MAC_TEXT", "FALSE"}}, true,
       "\n\n\n\nERROR:  When using the DATA_LOG block in this platform,\n"
       "        MAC_TEXT must be a constant TRUE (TEXT).\n\n\n\n\n"},
      {"buffer too small", true, false, false, {}, true,
       "\n\n\n\nERROR:  DATA_LOG -DLOG- MEM_SIZE_KB is too small for one line of its variables.\n\n\n\n\n"},
  };
  for (const auto& k : cases) {
    // 300 analog entries make a single line larger than the buffer the block gets without
    // MEM_SIZE_KB.
    const bool small = std::string(k.name) == "buffer too small";
    modbus_test::app a(k.zeph);
    a.read(data_log("DLOG", small ? 300 : 1, 1, k.v));
    ust_block* b = a.sio_test::app::block("DLOG");
    gen_test::feeds p;
    // Only the "F_PORT open" case leaves F_PORT unfed.
    if (k.feed_f_port) p.link(rec(b, "F_PORT"), "mr_i[40]");
    // Both globals are reset right after the run, before any check, so the next case starts clean.
    simulate_mode = k.simulate;
    ram_opt_dummies = k.dummies ? 1 : 0;
    auto r = run([&] { gen_data_log(b); });
    simulate_mode = false;
    ram_opt_dummies = 0;
    EXPECT_EQ(r.code, 2) << k.name;
    // The expected message only has to appear inside the output, because some refusals print more
    // text around it.
    EXPECT_TRUE(has(r.out, k.message)) << k.name << "\n" << r.out;
  }
}

}  // namespace

// ---------------------------------------------------------------------
// Host runs of the sampling code and the print process, with stand-ins of
// the runtime's port, process and socket routines. Every pause of the
// process at the top of its loop hands control to the test's scenario.

namespace {

// C prelude for the host runs. Its types and macros let the generated code compile on the host,
// and socket calls are routed to stubs by macros. A 100 ms sleep calls scenario with the next step
// number. devRead returns 0 while the socket timeout is 0; otherwise it returns the next reply, or
// READTIMEOUT for "". Every print or send is added to sent.
const char* const host_runtime = R"(#include <stdio.h>
#include <string.h>
#include <stdarg.h>
#include <setjmp.h>
typedef float REAL;
typedef int INTEGER;
typedef unsigned char VLBOOLEAN;
typedef unsigned char uint8;
typedef char STRNG[80];
typedef void* VLOS_PROCESS;
typedef int VLOS_PROCESSID;
typedef int VLOS_SEMAPHORE;
#define TRUE 1
#define FALSE 0
#define OK 0
#define REAL_DIV(a, b) ((a) / (b))
#define REAL_FLOAT(i) ((REAL)(i))
#define VLOS_NOTIMELIMIT 0
#define REGIONSIZE 1
#define _FREERUN_PRIO 1
#define READTIMEOUT (-2)
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)
#define WSAEISCONN 56
#define PF_INET 2
#define AF_INET 2
#define SOCK_STREAM 1
#define FIONBIO 1
#define IPPROTO_TCP 6
#define TCP_NODELAY 1
#define TCP_5553 7
#define SERIAL_PORT 1
enum { VL_CR_SOCKET, VL_CONNECT, VL_WRITE };
#define socket stub_socket
#define ioctl stub_ioctl
#define setsockopt stub_setsockopt
#define connect stub_connect
#define htons stub_htons
struct time_event { long sec; long Usec; };
struct hms { int year, month, day, hour, min, sec, DayOfWeek, usec; };
typedef struct { int Socket; int Timeout; } VL_Socket;
struct sockaddr { int any; };
struct sockaddr_in { int sin_family; struct { unsigned s_addr; } sin_addr; int sin_port; };
struct devsw { int dvtype; int *dvstatus; char *dvram; };
struct { struct { unsigned addr; } ip_addr; } Eth0 = {{0xC0A80A05u}};
unsigned PentEthPortIP[8];
int port_status = VL_CR_SOCKET;
VL_Socket port_socket = {INVALID_SOCKET, 0};
VL_Socket *port_socket_ptr = &port_socket;
struct devsw devtab[8];
VLOS_SEMAPHORE app_inited;
REAL mr_r[1000]; INTEGER mr_i[1000]; VLBOOLEAN mr_b[1000]; struct time_event mr_t[1000]; STRNG mr_c[1000];

static jmp_buf finished;
static void scenario(int step);
static int step_no;
/* What the process sent: the port print and, for an e-mail, the commands. */
static char sent[200000];
static void add_sent(const char *s, int n) { size_t l = strlen(sent); memcpy(sent + l, s, (size_t)n); sent[l + (size_t)n] = 0; }

void VLOS_WaitSemaphore(VLOS_SEMAPHORE s, int t) { (void)s; (void)t; }
void sleepsec(int s) { (void)s; }
void VLOS_SleepMillisec(int ms) { if (ms == 100) scenario(step_no++); }
VLOS_PROCESSID VLOS_CreateProcess(VLOS_PROCESS f, int stack, int prio, const char *name, int arg) { return 1; }
int VLOS_ResumeProcess(VLOS_PROCESSID p) { return 0; }
int VURE_devWrite(int port, const char *b, int n) { return n; }
int VURE_sprintf(char *buf, const char *format, ...) {
  va_list ap; va_start(ap, format); int n = vsprintf(buf, format, ap); va_end(ap); return n;
}
int VURE_devPrintf(int port, const char *format, ...) {
  char line[4000];
  va_list ap; va_start(ap, format);
  if (strcmp(format, "%t\n") == 0) {
    struct time_event t = va_arg(ap, struct time_event);
    sprintf(line, "TIME %ld.%06ld\n", t.sec, t.Usec);
  } else {
    vsprintf(line, format, ap);
  }
  va_end(ap);
  add_sent(line, (int)strlen(line));
  return 0;
}
/* The server's answers, one per read, in order; "" is a read that times out. */
static const char *replies[32];
static int next_reply;
int VURE_devSendto(int port, char *b, int n, int a, int c, int d) { add_sent(b, n); return n; }
int VURE_devRead(int port, char *b, int size) {
  if (port_socket.Timeout == 0) return 0;
  const char *r = replies[next_reply] ? replies[next_reply++] : "";
  if (!*r) return READTIMEOUT;
  strncpy(b, r, (size_t)size);
  return (int)strlen(r);
}
int stub_socket(int a, int b, int c) { return 3; }
int stub_ioctl(int s, int r, int *v) { return 0; }
int stub_setsockopt(int s, int l, int o, char *v, int n) { return 0; }
int stub_connect(int s, struct sockaddr *a, int n) { return OK; }
int stub_htons(int p) { return p; }
void ShutdownSocket(int s) { (void)s; }
void tohms(long seconds, struct hms *t) {
  memset(t, 0, sizeof *t);
  t->year = 2024; t->month = 6; t->day = 15;
  t->hour = (int)(seconds / 3600 % 24); t->min = (int)(seconds / 60 % 60); t->sec = (int)(seconds % 60);
}
)";

// Builds and runs the generated text with the host runtime, the cycle code
// as cycle(), the start-up as start_up() and the scenario given; returns
// what the program printed and what the process sent, apart.
struct host_result {
  std::string out, sent;
};
// The constants are printed with %.9g so REAL values keep their precision. setup runs before
// start_up, and the process function is called directly. It loops until a scenario step longjmps
// out, and only then does main print the marker followed by sent. A failed build or run records a
// failure and returns empty strings.
host_result host_run(log_app& a, const std::string& scenario, const std::string& setup = "") {
  std::string c = host_runtime;
  for (const auto& n : rc_table()) {
    char line[200];
    std::snprintf(line, sizeof line, "#define %s (%.9g)\n", n.name.c_str(), n.value);
    c += line;
  }
  c += a.text("tmp_hdr.h") + a.text("tmp_ram.c") + a.text("tmp_rt_v.c");
  c += "static void start_up(void) {\n int i, j, ti1;\n" + a.text("tmp_rtx.c") + a.text("tmp_init.c") + "}\n";
  c += "static void cycle(void) {\n" + a.g.code() + "}\n";
  c += a.text("tmp_vlsp.c");
  c += "static void scenario(int step) {\n int k;\n" + scenario + "\n}\n";
  // Port 2 is the serial port and port 3 the TCP port backed by port_socket, so mr_i[40] in setup
  // chooses between them.
  c += "int main(void) {\n devtab[2].dvtype = SERIAL_PORT; devtab[2].dvstatus = &port_status;\n"
       " devtab[3].dvtype = TCP_5553; devtab[3].dvstatus = &port_status; devtab[3].dvram = (char *)&port_socket_ptr;\n"
       " PentEthPortIP[3] = 0x0A000001u;\n" +
       setup + "\n start_up();\n if (setjmp(finished) == 0) " + a.c +
       "(0);\n fputs(\"\\n--sent--\\n\", stdout);\n fputs(sent, stdout);\n return 0;\n}\n";
  e2e::workdir w;
  w.write("host.c", c);
  const std::string cmd = "cd " + e2e::quote(w.path().string()) +
                          " && cc -std=gnu99 -w -o host host.c > cc.out 2>&1 && ./host > run.out";
  // The command fails if either the compile or the run fails.
  if (std::system(cmd.c_str()) != 0) {
    ADD_FAILURE() << w.read("cc.out") << "\n--- host.c ---\n" << c;
    return {};
  }
  const std::string out = w.read("run.out");
  const size_t at = out.find("\n--sent--\n");
  // 10 is the length of the "\n--sent--\n" marker. Without the marker the program output is kept
  // whole and sent stays empty.
  return {out.substr(0, at), at == std::string::npos ? "" : out.substr(at + 10)};
}

// Splits at each '\n' and drops the empty piece after a final newline: "a\nb" and "a\nb\n" both
// give {a, b}.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    v.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (start < text.size()) v.push_back(text.substr(start));
  return v;
}

// What an independent reader of a port print finds in it.
struct parsed_print {
  // -1 means the header line was missing or did not hold four fields.
  int na = -1, nb = -1, n = -1;
  double frequency = 0;
  std::vector<std::string> names;
  std::string time;
  std::vector<std::vector<double>> data;
  bool ended = false;
  size_t consumed = 0;  // lines read, "END" included
};
// Reads a header "na,nb,n,frequency", then na + nb name lines, one time line, n rows of
// comma-separated numbers, and "END". It stops early if the lines run out.
parsed_print parse_print(const std::vector<std::string>& lines, size_t from) {
  parsed_print p;
  size_t i = from;
  if (i >= lines.size() || std::sscanf(lines[i].c_str(), "%d,%d,%d,%lf", &p.na, &p.nb, &p.n, &p.frequency) != 4) return p;
  ++i;
  for (int k = 0; k < p.na + p.nb && i < lines.size(); ++k) p.names.push_back(lines[i++]);
  if (i < lines.size()) p.time = lines[i++];
  for (int k = 0; k < p.n && i < lines.size(); ++k) {
    std::vector<double> row;
    std::string field;
    // The appended comma flushes the last field, so "1,2" gives the row {1, 2}.
    for (char ch : lines[i++] + ",") {
      if (ch == ',') {
        row.push_back(std::atof(field.c_str()));
        field.clear();
      } else {
        field += ch;
      }
    }
    p.data.push_back(row);
  }
  p.ended = i < lines.size() && lines[i] == "END";
  // The + 1 counts the END line, so the next print's parse can start at from + consumed.
  p.consumed = i + 1 - from;
  return p;
}

// Three analog and one boolean signal fed by the test: A_IN_1..3 from
// mr_r[50..52], B_IN_1 from mr_b[53]; START_LOG mr_b[54], STOP_LOG
// mr_b[55], PRINT mr_b[56].
log_app& feed_signals(log_app& a) {
  a.p.link(rec(a.b, "A_IN_1"), "mr_r[50]");
  a.p.link(rec(a.b, "A_IN_2"), "mr_r[51]");
  a.p.link(rec(a.b, "A_IN_3"), "mr_r[52]");
  a.p.link(rec(a.b, "B_IN_1"), "mr_b[53]");
  a.p.link(rec(a.b, "START_LOG"), "mr_b[54]");
  a.p.link(rec(a.b, "STOP_LOG"), "mr_b[55]");
  a.p.link(rec(a.b, "PRINT"), "mr_b[56]");
  return a;
}

// Collects `cycles` lines of samples k, 2k, -k and k odd, then stops.
const char* const collect =
    "#define COLLECT(n) mr_b[54] = TRUE; mr_b[55] = FALSE; for (k = 0; k < (n); ++k) { mr_r[50] = k; "
    "mr_r[51] = 2 * k; mr_r[52] = -k; mr_b[53] = k % 2; cycle(); } mr_b[54] = FALSE; mr_b[55] = TRUE; cycle();\n";

}  // namespace

TEST(DataLogHost, PrintsTheBufferNewestFirstOncePerRequest) {
  log_app a(data_log("DLOG", 3, 1, {{"MEM_SIZE_KB", "1"}, {"LOG_RATE", "10"}}));
  feed_signals(a);
  ASSERT_EQ(run([&] { gen_data_log(a.b); }).code, -1);
  // These are storage expressions, so the scenario can print the outputs straight from C.
  const std::string collecting = rec(a.b, "COLLECTING").value;
  const std::string max_sec = rec(a.b, "MAX_SEC").value;
  // Step 0: a stop held with the start keeps the log from starting; then 700
  // cycles at one line every 10th (70 lines in a buffer of 64), a stop and
  // a print request. Step 1: the request is still held. Step 2: it drops; 9
  // lines more; a new request. Step 3: the end.
  const std::string scenario = std::string(collect) +
                               "switch (step) {\n"
                               "case 0: mr_b[54] = TRUE; mr_b[55] = TRUE; cycle();\n"
                               "  printf(\"collecting %d\\n\", " + collecting + ");\n"
                               "  COLLECT(700) printf(\"max %d\\n\", " + max_sec + "); mr_b[56] = TRUE; break;\n"
                               "case 1: puts(\"held\"); break;\n"
                               "case 2: mr_b[56] = FALSE; break;\n"
                               "case 3: COLLECT(90) mr_b[56] = TRUE; break;\n"
                               "case 4: puts(\"held\"); break;\n"
                               "default: longjmp(finished, 1);\n}\n";
  host_result r = host_run(a, scenario, "mr_i[40] = 2;");
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_GE(out.size(), 2u) << r.out;
  EXPECT_EQ(out[0], "collecting 0") << "STOP_LOG wins over START_LOG";
  EXPECT_EQ(out[1], "max 6");

  const std::vector<std::string> sent = lines_of(r.sent);
  parsed_print full = parse_print(sent, 0);
  EXPECT_EQ(full.na, 3);
  EXPECT_EQ(full.nb, 1);
  EXPECT_EQ(full.n, 64);
  EXPECT_NEAR(full.frequency, 10.0, 1e-6);
  EXPECT_EQ(full.names, (std::vector<std::string>{"NA,a1", "NA,a2", "NA,a3", "NA,b1"}));
  EXPECT_EQ(full.time, "TIME 0.000000");
  ASSERT_EQ(full.data.size(), 64u) << r.sent;
  // Lines were taken at k = 9, 19, ..., 699: the newest 64 of 70, newest first.
  for (size_t i = 0; i < full.data.size(); ++i) {
    // Row i holds the sample of k = 699 - 10i: row 0 is 699 and row 63 is 69.
    const double k = 699 - 10.0 * static_cast<double>(i);
    EXPECT_EQ(full.data[i], (std::vector<double>{k, 2 * k, -k, static_cast<double>(static_cast<int>(k) % 2)})) << i;
  }
  EXPECT_TRUE(full.ended);
  // The second print, after the request dropped: the 9 lines of the new
  // collection, without a wrap.
  parsed_print second = parse_print(sent, full.consumed);
  // COLLECT(90) at one line per ten cycles takes k = 9, 19, ..., 89, which is 9 lines, printed
  // from 89 down to 9.
  EXPECT_EQ(second.n, 9);
  ASSERT_EQ(second.data.size(), 9u) << r.sent;
  EXPECT_EQ(second.data.front()[0], 89);
  EXPECT_EQ(second.data.back()[0], 9);
  EXPECT_TRUE(second.ended);
  // Together the two prints use up every sent line, so no third print happened in steps 3 and 4.
  EXPECT_EQ(full.consumed + second.consumed, sent.size()) << "a held request prints once";
}

namespace {

// The message between DATA and the end-of-data line.
std::string mail_of(const std::string& sent) {
  // 6 is the length of "DATA\r\n". An empty result means the markers are missing or out of order.
  const size_t start = sent.find("DATA\r\n");
  const size_t end = sent.find("\r\n.\r\n");
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  return sent.substr(start + 6, end - start - 6);
}

// An e-mail print through the TCP port 3 with the server's answers given;
// the subject comes from another block's text output (a C literal here).
host_result mail_run(const std::vector<std::string>& replies, const std::string& subject) {
  // 30 cycles at LOG_RATE 10 give 3 lines. mr_i[40] = 3 sends the print through the TCP port, and
  // the subject is copied into mr_c[57] before start-up.
  log_app a(data_log("DLOG", 3, 1, {{"EMAIL_SEL", "TRUE"}, {"LOG_RATE", "10"}}));
  feed_signals(a);
  a.p.link(rec(a.b, "EMAIL_SBJ"), "mr_c[57]");
  EXPECT_EQ(run([&] { gen_data_log(a.b); }).code, -1);
  std::string setup = "mr_i[40] = 3;\n strcpy(mr_c[57], " + subject + ");\n";
  // Each reply is returned by one read in order; after the last one, reads time out.
  for (size_t i = 0; i < replies.size(); ++i) setup += " replies[" + std::to_string(i) + "] = \"" + replies[i] + "\";\n";
  const std::string scenario = std::string(collect) +
                               "switch (step) {\n"
                               "case 0: COLLECT(30) mr_b[56] = TRUE; break;\n"
                               "case 1: printf(\"status %s\\n\", " + rec(a.b, "EMAIL_STS").value + "); break;\n"
                               "default: longjmp(finished, 1);\n}\n";
  return host_run(a, scenario, setup);
}

}  // namespace

TEST(DataLogHost, MailsThePrintAsAnAttachment) {
  // A subject with a line end of its own must not start a header line.
  host_result r = mail_run({"220 ready", "250 hello", "250 ok", "250 ok", "354 go", "250 queued", "221 bye"},
                           "\"data\\r\\nBcc: x@example.com\"");
  // The second scenario step prints EMAIL_STS once the process has finished sending.
  EXPECT_EQ(r.out, "status SMTP TRANSMISSION - OK\n");
  EXPECT_TRUE(has(r.sent, "HELO 192.168.10.5\r\nMAIL FROM:<from@example.com>\r\nRCPT TO:<to@example.com>\r\nDATA\r\n"))
      << "HELO names the controller's own address\n" << r.sent;
  EXPECT_FALSE(has(r.sent, "\r\nBcc:")) << r.sent;
  // The line end is removed from the subject and the two parts are joined, so the Bcc text stays
  // inside the Subject header.
  EXPECT_TRUE(has(r.sent, "Subject: dataBcc: x@example.com\r\n")) << r.sent;
  EXPECT_TRUE(has(r.sent, "QUIT\r\n"));
  const std::string mail = mail_of(r.sent);
  ASSERT_NE(mail, "") << r.sent;

  // Python's email module acts as an independent reader of the message.
  if (std::system("python3 -c 'import email' > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  e2e::workdir w;
  w.write("mail.txt", mail);
  w.write("read.py",
          "import email\n"
          "m = email.message_from_string(open('mail.txt', newline='').read())\n"
          "print(m.is_multipart(), m['To'], m['Subject'])\n"
          "for p in m.walk():\n"
          "    if p.get_filename():\n"
          "        body = p.get_payload()\n"
          "        print(p.get_filename(), body.splitlines()[0], body.rstrip().splitlines()[-1])\n");
  ASSERT_EQ(std::system(("cd " + e2e::quote(w.path().string()) + " && python3 read.py > read.out 2>&1").c_str()), 0)
      << w.read("read.out");
  EXPECT_EQ(w.read("read.out"),
            "True to@example.com dataBcc: x@example.com\n"
            "dataBccxexample.com_2024-06-15_00.00.00.log 3,1,3,10.000000000 END\n");
}

TEST(DataLogHost, RefusedGreetingSkipsTheData) {
  // The second reply, to HELO, is a refusal.
  host_result r = mail_run({"220 ready", "421 busy", "221 bye"}, "\"data\"");
  // The expected status text must match the generated string exactly.
  EXPECT_EQ(r.out, "status ERROR STARTING SMTP CONVERATION\n");
  EXPECT_FALSE(has(r.sent, "MAIL FROM")) << r.sent;
  EXPECT_FALSE(has(r.sent, "DATA\r\n")) << r.sent;
  EXPECT_FALSE(has(r.sent, "END")) << r.sent;
  // After the refused greeting the process goes straight to QUIT.
  EXPECT_TRUE(has(r.sent, "HELO 192.168.10.5\r\nQUIT\r\n")) << r.sent;
}
