// Logarithm, exponential, power and running-average blocks.
#include <string>

#include "control/math_gen.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/value_checks.h"

namespace {

// The source named in the generated-by comments of this file.
const char* const source_name = "src/control/math_power.cpp";

// out = fn(args), indented by ind. On the ZEPH target the call runs with
// interrupts off and uses the float routine, and the error number catches an
// overflow (line: the generated-by line); a ZEPH simulation build tests the
// result for a finite value instead. Either way a failed result gives 0.
void guarded_call(const char* ind, const char* out, const char* fn, const std::string& args, int line) {
  const char* zero = rclookup(0.0).c_str();
  if (zeph_target()) {
    generated_by(*f_code, source_name, line);
    f_code->print("%sdisable(&ps);\n", ind);
    f_code->print("%s_errno = 0;\n", ind);
    f_code->print("%s%s = %sf(%s);\n", ind, out, fn, args.c_str());
  } else {
    f_code->print("%s%s = %s(%s);\n", ind, out, fn, args.c_str());
  }
  if (pf_zeph) {
    if (!simulate_mode) {
      f_code->print("%sif (_errno != 0)\n", ind);
      f_code->print("%s   %s = %s;\n", ind, out, zero);
    } else {
      f_code->print("   if (_finite(%s) == FALSE)\n", out);
      f_code->print("   {\n");
      f_code->print("      %s = %s;\n", out, zero);
      f_code->print("   }\n");
    }
  }
  if (zeph_target()) f_code->print("%srestore(ps);\n", ind);
}

}  // namespace

// Slots: RATEGRP, LOG, B_ENABLE, IN. Zero or below gives 0.
void gen_log(ust_block* b) {
  if (!enable_open(b, fld(b, 2))) return;
  const char* out = val(b, 1);
  const char* in = val(b, 3);
  const char* zero = rclookup(0.0).c_str();
  f_code->print("   if(REAL_LEQ(%s,%s))\n", in, zero);
  f_code->print("      %s = %s;\n", out, zero);
  f_code->print("   else\n");
  f_code->print("      %s = log(%s);\n", out, in);
  enable_close(fld(b, 2));
}

// Slots: RATEGRP, E_TO_X, B_ENABLE, IN. The call is guarded as above.
void gen_e_to_x(ust_block* b) {
  if (!enable_open(b, fld(b, 2))) return;
  const char* out = val(b, 1);
  const char* in = val(b, 3);
  guarded_call("   ", out, "exp", in, 1075);
  enable_close(fld(b, 2));
}

// Slots: RATEGRP, X_TO_Y, B_ENABLE, IN_1 (base), IN_2 (exponent). A base of
// zero or below gives 0; the power itself is guarded as in E_TO_X.
void gen_x_to_y(ust_block* b) {
  if (!enable_open(b, fld(b, 2))) return;
  const char* out = val(b, 1);
  const char* x = val(b, 3);
  const char* y = val(b, 4);
  const char* zero = rclookup(0.0).c_str();
  f_code->print("   if(REAL_GTR(%s,%s))\n", x, zero);
  f_code->print("      {\n");
  guarded_call("      ", out, "pow", std::string(x) + "," + y, 1153);
  f_code->print("      }\n");
  f_code->print("   else\n");
  f_code->print("      %s = %s;\n", out, zero);
  enable_close(fld(b, 2));
}

// Slots: RATEGRP, RUNNING_AVG, B_ENABLE, RST, IN, RST_IN, EVENTS, LOG_RATE,
// then the internals STARTUP, UPDATE_TMP, AR_OFFSET, UP_CNT. The window
// "<cname>Avg" holds the last EVENTS samples as a ring; the output is their
// mean. While RST is TRUE, or until every group has run once, the window is
// filled with RST_IN.
void gen_running_avg(ust_block* b) {
  const ust_fld& enable = fld(b, 2);
  if (!enable_open(b, enable)) return;
  const char* name = b->cname.c_str();
  const char* out = val(b, 1);
  const char* rst = val(b, 3);
  const char* in = val(b, 4);
  const char* rst_in = val(b, 5);
  // The window's length sizes its array.
  require_in_range(b, fld(b, 6));
  const char* events = val(b, 6);
  const ust_fld& log_rate = fld(b, 7);
  const char* startup = val(b, 8);
  const char* update = val(b, 9);
  const char* offset = val(b, 10);
  const char* count = val(b, 11);

  f_ram.print("REAL %sAvg[%s];\n", name, events);
  f_hdr.print("extern REAL %sAvg[];\n", name);

  // A linked rate is limited at run time; a constant or tunable one is
  // taken as it is.
  if (log_rate.src && (log_rate.flags & 2) == 0) {
    f_code->print("   ti2 = %s;\n", log_rate.value.c_str());
    f_code->print("   if (ti2 < 0)\n");
    f_code->print("      ti2 = 0;\n");
    f_code->print("   else if (ti2 > 100000)\n");
    f_code->print("      ti2 = 100000;\n");
    f_code->print("   %s = ti2;\n", update);
  } else {
    f_code->print("   %s = %s;\n", update, log_rate.value.c_str());
  }
  f_code->print("   %s++;\n", count);

  f_code->print("   if ((%s == TRUE) || (%s == FALSE))\n", rst, startup);
  f_code->print("   {\n");
  f_code->print("      if ((%s > %s) || (%s == FALSE))\n", count, update, startup);
  f_code->print("      {\n");
  f_code->print("         %s = AllRgExecutedwMMM;\n", startup);
  f_code->print("         for(ti1=0;ti1<%s;ti1++)\n", events);
  f_code->print("            %sAvg[ti1] = %s;  //set ARRAY to 0\n", name, rst_in);
  f_code->print("         %s = 0;\n", offset);
  f_code->print("         %s = %s;\n", out, rst_in);
  f_code->print("         %s = 1;\n", count);
  f_code->print("      }\n");
  f_code->print("   }\n");

  f_code->print("   else\n");
  f_code->print("   {\n");
  f_code->print("      if (%s > %s)\n", count, update);
  f_code->print("      {\n");
  f_code->print("         %sAvg[%s] = %s;\n", name, offset, in);
  f_code->print("         //calculate new output\n");
  f_code->print("         for(ti1=0,tr1=%s; ti1 < %s; ti1++)\n", rclookup(0.0).c_str(), events);
  f_code->print("         {\n");
  f_code->print("            tr1 = REAL_ADD(tr1, %sAvg[ti1]);\n", name);
  f_code->print("         }\n");
  f_code->print("         %s = REAL_DIV(tr1,REAL_FLOAT(%s));\n", out, events);
  f_code->print("         %s = 1;\n", count);
  f_code->print("         if ((++%s) >= %s)\n", offset, events);
  f_code->print("            %s = 0;\n", offset);
  f_code->print("      }\n");
  f_code->print("   }\n");
  enable_close(enable);
}
