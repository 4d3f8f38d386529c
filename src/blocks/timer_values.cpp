// Blocks that compute with time values (struct time_event: sec, Usec).
#include "blocks/timer_values.h"

#include "blocks/generators.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"

namespace {

// Uses at(), so an index past the group's members throws std::out_of_range.
ust_fld& sub_fld(ust_fld& group, int index) { return group.sub.at(static_cast<size_t>(index)); }

}  // namespace

// Emits the latest of the repeated times. The first input seeds tt1, and each later input replaces
// it only when TIMER_GTR says it is later. Constant inputs are split into seconds and microseconds
// now, and a later constant is staged in tt2 so that it can be compared as a record.
void gen_t_max(ust_block* b) {
  ust_fld& en = fld(b, 2);
  // The opening brace also holds the locals: a constant TRUE enable opens
  // a plain block, and only one closing line ends either form.
  if (!enable_open(b, en)) return;
  if (!en.linked()) f_code->print("{\n");
  f_code->print("struct time_event tt1,tt2;\n");
  ust_fld& rpt = fld(b, 3);
  // Each repeated instance has exactly one member, the time.
  for (int i = 0, n = instances(rpt, 1); i < n; ++i) {
    ust_fld& in = sub_fld(rpt, i);
    const char* v = in.value.c_str();
    long sec = 0, usec = 0;
    if (!in.linked()) time_parts(in.value, sec, usec);
    if (i == 0) {
      if (in.linked()) {
        f_code->print("tt1 = %s;\n", v);
      } else {
        f_code->print("tt1.sec  = %ld;\n", sec);
        f_code->print("tt1.Usec = %ld;\n", usec);
      }
    } else if (in.linked()) {
      f_code->print("if (TIMER_GTR(%s,tt1))\n", v);
      f_code->print("   tt1 = %s;\n", v);
    } else {
      f_code->print("tt2.sec  = %ld;\n", sec);
      f_code->print("tt2.Usec = %ld;\n", usec);
      f_code->print("if (TIMER_GTR(tt2,tt1))\n");
      f_code->print("   tt1 = tt2;\n");
    }
  }
  f_code->print("%s = tt1;\n", val(b, 1));
  f_code->print("}\n");
}

// Only whole seconds reach the real output. The microsecond part of a linked time is dropped.
void gen_t_to_an(ust_block* b) {
  ust_fld& en = fld(b, 2);
  if (!enable_open(b, en)) return;
  ust_fld& in = fld(b, 3);
  if (in.linked()) {
    f_code->print("%s=REAL_FLOAT((int)%s.sec);\n", val(b, 1), in.value.c_str());
  } else {
    // A constant time is a number of milliseconds, not a record.
    long sec = 0, usec = 0;
    time_parts(in.value, sec, usec);
    f_code->print("%s=REAL_FLOAT((int)%ld);\n", val(b, 1), sec);
  }
  enable_close(en);
}

// The calendar fields come from tohms on the seconds alone. The microseconds go separately to the
// eighth field as a real.
void gen_t_to_hms(ust_block* b) {
  ust_fld& en = fld(b, 1);
  if (!enable_open(b, en)) return;
  ust_fld& in = fld(b, 9);
  long sec = 0, usec = 0;
  if (!in.linked()) time_parts(in.value, sec, usec);
  f_code->print("{\n");
  f_code->print("struct hms time;\n");
  if (in.linked())
    f_code->print("tohms(%s.sec,&time);\n", in.value.c_str());
  else
    f_code->print("tohms(%ld,&time);\n", sec);
  f_code->print("%s = time.year;\n", val(b, 2));
  f_code->print("%s = time.month;\n", val(b, 3));
  f_code->print("%s = time.day;\n", val(b, 4));
  f_code->print("%s = time.hour;\n", val(b, 5));
  f_code->print("%s = time.min;\n", val(b, 6));
  f_code->print("%s = time.sec;\n", val(b, 7));
  if (in.linked())
    f_code->print("%s = REAL_FLOAT(%s.Usec);\n", val(b, 8), in.value.c_str());
  else
    f_code->print("%s = REAL_FLOAT(%ld);\n", val(b, 8), usec);
  f_code->print("}\n");
  enable_close(en);
}

// No enable is tested, so the conversion is written unconditionally. The fraction is kept to
// milliseconds: trunc(in*1000) % 1000, times 1000, gives microseconds. For example, 12.345 becomes
// sec 12, and 12345 % 1000 = 345 gives Usec 345000. The doubled %% prints a single %.
void gen_a_to_t(ust_block* b) {
  const char* out = val(b, 1);
  const char* in = val(b, 2);
  f_code->print("%s.sec = REAL_TRUNC(%s);\n", out, in);
  f_code->print("%s.Usec = (REAL_TRUNC(REAL_MUL(%s,%s))%%1000)*1000;\n", out, in, rclookup(1000.0).c_str());
}

// Sums into seconds: field 2 as the base, field 7 as seconds, then field 6 as minutes, field 5 as
// hours, field 4 as days and field 3 as years. Years add 365 days each plus (year+1)/4 leap days.
// For example, year 3 adds 1095 days plus 1.
void gen_i_to_t(ust_block* b) {
  const char* out = val(b, 1);
  const char* year = val(b, 3);
  f_code->print("%s.sec = %s;\n", out, val(b, 2));
  f_code->print("%s.sec = %s.sec + (%s);\n", out, out, val(b, 7));
  f_code->print("%s.sec = %s.sec + (%s * 60);\n", out, out, val(b, 6));
  f_code->print("%s.sec = %s.sec + (%s * 60 * 60);\n", out, out, val(b, 5));
  f_code->print("%s.sec = %s.sec + (%s * 60 * 60 * 24);\n", out, out, val(b, 4));
  f_code->print("%s.sec = %s.sec + (%s * 60 * 60 * 24 * 365 + (((%s + 1) / 4) * 86400));\n", out, out, year, year);
}

// The table keys are the block type names this file handles.
void add_timer_value_blocks(fb_table& t) {
  t["T_MAX"] = gen_t_max;
  t["T_TO_AN"] = gen_t_to_an;
  t["T_TO_HMS"] = gen_t_to_hms;
  t["A_TO_T"] = gen_a_to_t;
  t["I_TO_T"] = gen_i_to_t;
}
