// PID and dead-band PID: the control law is the runtime's. The generated
// code fills one runtime record per block, calls the controller every cycle
// and has the runtime turn the gains into coefficients at start-up and on
// every tune of a gain.
#include <string>

#include "control/control.h"
#include "control/control_blocks.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"

namespace {

// Slots; those from DB on move by one in PID_DB, and those from X6 on by two.
struct pid_slots {
  int out = 1, enable = 2, prop_gn = 3, prop_only = 4, rate_ctrl = 5, int_gn = 6, int_gn_min = 7, s_d_r = 8,
      thresh = 9, db = -1, min_val = 10, max_val = 11, proc = 12, sp = 13, feedback = 14, feedback1 = 15, x1 = 20,
      x2 = 21, x3 = 22, x5 = 23, x6 = -1, tf = 25, d_term = 26, i_term = 27;
};

pid_slots slots_of(bool db) {
  pid_slots s;
  if (!db) return s;
  s.db = 10;
  for (int* p : {&s.min_val, &s.max_val, &s.proc, &s.sp, &s.feedback, &s.feedback1, &s.x1, &s.x2, &s.x3, &s.x5})
    ++*p;
  s.x6 = 25;
  s.tf = 27;
  s.d_term = 28;
  s.i_term = 29;
  return s;
}

// The kind of select bus an input is linked to: 1 low-signal, 2 high-signal, else 0.
int bus_kind(const ust_fld& f) {
  if (!f.src || !f.src->blk) return 0;
  const std::string& type = f.src->blk->type();
  if (type == "LSS_BUS") return 1;
  if (type == "HSS_BUS") return 2;
  return 0;
}

// One input member: copied every cycle when the field has storage, else set
// once at start-up.
void member(ust_block* b, int slot, const char* code_fmt, const char* rtx_fmt) {
  const ust_fld& f = fld(b, slot);
  if (has_storage(f))
    f_code->print(code_fmt, b->cname.c_str(), ".", f.value.c_str());
  else
    f_rtx.print(rtx_fmt, b->cname.c_str(), ".", f.value.c_str());
}

// The arguments of tune_pid after the first, each line led by indent.
void tune_pid_args(out_file& f, ust_block* b, const pid_slots& s, const char* indent, const char* dt) {
  const char* c = b->cname.c_str();
  f.print("%s%s,\n", indent, val(b, s.int_gn));
  for (const char* k : {"k1", "k2", "k3", "k4"}) f.print("%s&%s_vars%s%s,\n", indent, c, ".", k);
  f.print("%s%s,\n", indent, dt);
  for (int slot : {s.tf, s.d_term, s.i_term, s.int_gn_min, s.s_d_r, s.prop_only})
    f.print("%s%s,\n", indent, val(b, slot));
  f.print("%s&%s_vars%scp_only,\n", indent, c, ".");
  f.print("%s%s,0);\n", indent, val(b, s.rate_ctrl));
}

void gen_pid_common(ust_block* b, bool db) {
  const pid_slots s = slots_of(db);
  const ust_fld& en = fld(b, s.enable);
  const double dt_value = block_dt(b);
  if (!enable_open(b, en)) return;
  const int bus = bus_kind(fld(b, s.feedback1));
  if (db) f_rtx.print("\n");

  const char* c = b->cname.c_str();
  const char* record = db ? "pid_db_s" : "pid_s";
  f_rt_v.print("struct %s  %s_vars;\n", record, c);
  f_hdr.print("extern struct %s      %s_vars;\n", record, c);

  if (db) {
    member(b, s.proc, "%s_vars%sactual    = %s;\n", "%s_vars%sactual    = %s;\n");
    member(b, s.sp, "%s_vars%sref       = %s;\n", "%s_vars%sref       = %s;\n");
    member(b, s.thresh, "%s_vars%sthresh    = %s;\n", "%s_vars%sthresh    = %s;\n");
  } else {
    member(b, s.proc, "%s_vars%sactual  = %s;\n", "%s_vars%sactual   = %s;\n");
    member(b, s.sp, "%s_vars%sref     = %s;\n", "%s_vars%sref      = %s;\n");
    member(b, s.thresh, "%s_vars%sthresh  = %s;\n", "%s_vars%sthresh   = %s;\n");
  }
  if (db) {
    member(b, s.min_val, "%s_vars%sminout   = %s;\n", "%s_vars%sminout   = %s;\n");
    member(b, s.max_val, "%s_vars%smaxout   = %s;\n", "%s_vars%smaxout   = %s;\n");
  } else {
    member(b, s.min_val, "%s_vars%sminout  = %s;\n", "%s_vars%sminout   = %s;\n");
    member(b, s.max_val, "%s_vars%smaxout  = %s;\n", "%s_vars%smaxout   = %s;\n");
  }
  f_code->print("%s_vars%sfback     = %s;\n", c, ".", val(b, s.feedback));
  member(b, s.feedback1, "%s_vars%sin_cntl   = %s;\n", "%s_vars%sin_cntl   = %s;\n");
  if (db) member(b, s.db, "%s_vars%sdeadband  = %s;\n", "%s_vars%sdeadband  = %s;\n");

  f_rtx.print("%s_vars%sx1     = &%s;\n", c, ".", val(b, s.x1));
  f_rtx.print("%s_vars%sx2     = &%s;\n", c, ".", val(b, s.x2));
  f_rtx.print("%s_vars%sx3     = &%s;\n", c, ".", val(b, s.x3));
  f_rtx.print("%s_vars%sx5     = &%s;\n", c, ".", val(b, s.x5));
  if (db) f_rtx.print("%s_vars%sx6     = &%s;\n", c, ".", val(b, s.x6));
  f_rtx.print("%s_vars%soutput = &%s;\n", c, ".", val(b, s.out));
  f_rtx.print("%s_vars%stype   = %d;\n", c, ".", bus);
  f_rtx.print("%s_vars%srate_cntl = %s;\n", c, ".", val(b, s.rate_ctrl));

  f_code->print(db ? "pid_db(&%s_vars);\n" : "pid(&%s_vars);\n", c);

  const char* dt = rclookup(dt_value).c_str();
  f_rtx.print("   tune_pid(%s,\n", val(b, s.prop_gn));
  tune_pid_args(f_rtx, b, s, "            ", dt);
  ++init_blk_call;

  f_serv.print("   if (");
  f_serv.print("(tune_addr == (ADDRESS)&%s) ", val(b, s.prop_gn));
  for (int slot : {s.prop_only, s.int_gn, s.int_gn_min, s.s_d_r})
    if (is_tunable(fld(b, slot))) f_serv.print("||\n       (tune_addr == (ADDRESS)&%s) ", val(b, slot));
  f_serv.print(")\n      {\n");
  f_serv.print("      tune_pid(%s,\n", val(b, s.prop_gn));
  tune_pid_args(f_serv, b, s, "               ", dt);
  f_serv.print("   }\n");

  if (en.src) {
    f_code->print("}\n");
    f_code->print("else\n");
    f_code->print("  %s = %s;\n", val(b, s.out), rclookup(0.0).c_str());
  }
}

}  // namespace

void gen_pid(ust_block* b) { gen_pid_common(b, false); }
void gen_pid_db(ust_block* b) { gen_pid_common(b, true); }
