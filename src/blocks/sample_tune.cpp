// Sample-and-tune blocks, service-tool inputs with a time-out, and the
// free-running process stubs.
#include "blocks/sample_tune.h"

#include <string>

#include "blocks/generators.h"
#include "blocks/process_kit.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/value_checks.h"

namespace {

// Slots every sample-and-tune type shares.
constexpr int st_out = 1, st_en = 2, st_in = 3;
// Slots of SAMP_TUNE and SAMP_ITUNE.
constexpr int st_enter = 4, st_tune = 5, st_lo = 6, st_hi = 7, st_sample = 8, st_limited = 9, st_volatile = 10,
              st_enter_out = 11, st_lo_out = 12, st_hi_out = 13, st_edge = 14;
// Slots of SAMP_BTUNE and SAMP_CTUNE.
constexpr int sb_tune = 4, sb_sample = 5, sb_volatile = 6, sb_edge = 7;

// The sampling on a rising edge of a linked SAMPLE; copy writes the lines
// that move the input into the tunable.
template <typename Copy>
void sample_on_edge(ust_fld& sample, const char* edge, Copy copy) {
  // An unlinked SAMPLE emits nothing, so the tunable is changed only by the code that follows the
  // edge logic.
  if (!sample.linked()) return;
  out_file& c = *f_code;
  // The edge flag makes copy run once per rising edge. If SAMPLE is TRUE for three scans in a row,
  // the copy runs on the first scan only. The flag stays TRUE until a scan with SAMPLE FALSE
  // clears it and re-arms the copy.
  c.print("if (%s == TRUE)\n", sample.value.c_str());
  c.print("   {\n");
  c.print("   if (%s == FALSE)\n", edge);
  c.print("      {\n");
  c.print("      %s = TRUE;\n", edge);
  copy();
  c.print("      }\n");
  c.print("   }\n");
  c.print("else\n");
  c.print("   %s = FALSE;\n", edge);
}

// After the block's code: a volatile constant TRUE is refused.
void volatile_check(ust_block* b, const ust_fld& vol) {
  // Only a constant VOLATILE is checked; a linked one is never refused. On a constant TRUE the
  // block name is reported and 2 is passed to coder_exit.
  if (!vol.linked() && is_true_text(vol.value)) {
    con("Error on block: %s.  Do not use VOLATILE constant TRUE out of Pormath.\n", b->name.c_str());
    coder_exit(2);
  }
}

// Relies on tb1 (inverted limits) having been set earlier in the generated code. With lo 10 and hi
// 5, tb1 is TRUE, so the high output shows 10 and both limit outputs read the low limit.
void limit_outputs(ust_block* b, const char* lo) {
  out_file& c = *f_code;
  c.print("%s = %s;\n", val(b, st_out), val(b, st_tune));
  c.print("%s = %s;\n", val(b, st_enter_out), val(b, st_enter));
  c.print("%s = %s;\n", val(b, st_lo_out), lo);
  c.print("if (tb1 == FALSE)\n");
  c.print("  %s = %s;\n", val(b, st_hi_out), val(b, st_hi));
  c.print("else\n");
  c.print("  %s = %s;\n", val(b, st_hi_out), lo);
}

// ---------------------------------------------------------------- QU_INPUTS, MOMNTARY_B
// dflt is the default of repetition i, or null for the fixed FALSE of
// MOMNTARY_B. Only a tunable input can be written by a service tool: a
// constant one (the template's FALSE, left as it was) is neither reset nor
// watched, and the output keeps the default.
void timed_service_input(ust_block* b, const char* time_out, const char* out, const ust_fld& in_f, const char* dflt,
                         const char* t_time) {
  // MOMNTARY_B passes a null default, so its output falls back to FALSE.
  const char* fallback = dflt ? dflt : "FALSE";
  const char* in = in_f.value.c_str();
  const bool tunable = in_f.linked() || is_tunable_value(in_f);
  // The timer starts at time_out, i.e. already expired. The output therefore holds the default
  // until a service-tool write restarts the timer.
  f_init.print("   %s = %s;\n", out, fallback);
  f_init.print("   %s = %s;\n", t_time, time_out);

  out_file& c = *f_code;
  // Once the timer reaches time_out, the output returns to the default. A tunable input is also
  // reset, so a stale service value is not passed through again.
  c.print("if (REAL_GEQ(%s,%s))\n", t_time, time_out);
  c.print("   {\n");
  c.print("   %s = %s;\n", out, fallback);
  if (tunable) c.print("   %s = %s;\n", in, fallback);
  c.print("   }\n");
  c.print("else\n");
  c.print("   {\n");
  // While running, the timer grows by the block's dt each scan. With time_out 5.0 and dt 0.1, a
  // written value reaches the output for about 50 scans.
  c.print("   %s = REAL_ADD(%s,%s);\n", t_time, t_time, rclookup(block_dt(b)).c_str());
  c.print("   %s = %s;\n", out, in);
  c.print("   }\n");

  if (!tunable) return;
  // Service-tool write hook. Writing the default marks the timer expired at once. Writing any
  // other value restarts the timer from 0.
  f_serv.print("   if(tune_addr == (ADDRESS)&%s)\n", in);
  f_serv.print("      {\n");
  if (dflt)
    f_serv.print("      if(%s == %s)\n", in, dflt);
  else
    f_serv.print("      if(%s == FALSE)\n", in);
  f_serv.print("         %s = %s;\n", t_time, time_out);
  f_serv.print("      else\n");
  f_serv.print("         %s = %s;\n", t_time, rclookup(0.0).c_str());
  f_serv.print("      }\n");
}

void gen_qu_inputs(ust_block* b) {
  // Slot 1 holds the time-out shared by every repetition.
  const char* time_out = val(b, 1);
  ust_fld& group = fld(b, 2);
  // Each repetition takes 8 subfields, indexed from 1: output, input, default, timer. For i = 1
  // these are subfields 9 to 12; entries 8*i and 8*i+5 to 8*i+7 are not read here.
  for (int i = 0; i < instances(group, 8); ++i) {
    auto r = [&](int k) -> ust_fld& { return group.sub[static_cast<size_t>(8 * i + k)]; };
    timed_service_input(b, time_out, r(1).value.c_str(), r(2), r(3).value.c_str(), r(4).value.c_str());
  }
}

void gen_momntary_b(ust_block* b) {
  const char* time_out = val(b, 1);
  ust_fld& group = fld(b, 3);
  // Each repetition takes 4 subfields: output, input, timer; the default is always FALSE.
  for (int i = 0; i < instances(group, 4); ++i) {
    auto r = [&](int k) -> ust_fld& { return group.sub[static_cast<size_t>(4 * i + k)]; };
    timed_service_input(b, time_out, r(1).value.c_str(), r(2), nullptr, r(3).value.c_str());
  }
}

}  // namespace

// ---------------------------------------------------------------- SAMP_TUNE
void gen_samp_tune(ust_block* b) {
  ust_fld& en = fld(b, st_en);
  // When enable_open returns false, nothing is generated for the block. Otherwise the block's code
  // lies between this call and enable_close, so the two must stay paired.
  if (!enable_open(b, en)) return;
  std::string lo_text, hi_text;
  // The limits of the linked tune block are turned into values with rc_value, then into constant
  // names with rclookup. They clamp only the freshly sampled input.
  tune_limit_texts(b, fld(b, st_tune), lo_text, hi_text);
  const std::string h = rclookup(rc_value(hi_text));
  const std::string l = rclookup(rc_value(lo_text));
  const char* tune = val(b, st_tune);
  ust_fld& lo = fld(b, st_lo);
  ust_fld& hi = fld(b, st_hi);
  // LO and HI must be inputs, because their texts are printed directly into the comparisons below.
  require_input(b, lo);
  require_input(b, hi);
  const char* limited = val(b, st_limited);
  out_file& c = *f_code;

  // The sampled input is clamped before it is stored. With tune limits 0 and 100, an input of 120
  // stores 100.
  sample_on_edge(fld(b, st_sample), val(b, st_edge), [&] {
    c.print("      tr1 = %s;\n", val(b, st_in));
    c.print("      if (REAL_GTR(tr1,%s))\n", h.c_str());
    c.print("         tr1 = %s;\n", h.c_str());
    c.print("      else if (REAL_LES(tr1,%s))\n", l.c_str());
    c.print("         tr1 = %s;\n", l.c_str());
    c.print("      %s = tr1;\n", tune);
  });
  // tb1: the limits are inverted.
  if (lo.linked() || hi.linked()) {
    c.print("if (REAL_GTR(%s,%s))\n", lo.value.c_str(), hi.value.c_str());
    c.print("   tb1 = TRUE;\n");
    c.print("else\n");
    c.print("   tb1 = FALSE;\n");
  } else {
    // With constant limits, the inversion test is decided when the code is generated. For example,
    // lo 10 and hi 5 emit tb1 = TRUE.
    c.print(rc_value(lo.value) > rc_value(hi.value) ? "tb1 = TRUE;\n" : "tb1 = FALSE;\n");
  }
  // tb2 and tb3 record a high or low hit on this scan. LIMITED ends TRUE if either is set and
  // FALSE if neither is. Both clamps wait for AllRgExecutedwMMM.
  c.print("tb2 = tb3 = FALSE;\n");
  c.print("if ((REAL_GEQ(%s,%s)) && (AllRgExecutedwMMM == TRUE))\n", tune, hi.value.c_str());
  c.print("   {\n");
  c.print("   %s = %s;\n", tune, hi.value.c_str());
  c.print("   %s = tb2 = TRUE;\n", limited);
  c.print("   }\n");
  // The low clamp runs after the high clamp, so with inverted limits it wins. Trace with lo 10, hi
  // 5, tune 7: since 7 >= 5, tune becomes 5; since 5 <= 10, tune becomes 10.
  c.print("if ((REAL_LEQ(%s,%s)) && (AllRgExecutedwMMM == TRUE))\n", tune, lo.value.c_str());
  c.print("   {\n");
  c.print("   %s = %s;\n", tune, lo.value.c_str());
  c.print("   %s = tb3 = TRUE;\n", limited);
  c.print("   }\n");
  c.print("if ((tb2 == FALSE) && (tb3 == FALSE))\n");
  c.print("   %s = FALSE;\n", limited);
  limit_outputs(b, lo.value.c_str());
  // enable_close must follow all of the block's code. The VOLATILE check runs last and writes no
  // code.
  enable_close(en);
  volatile_check(b, fld(b, st_volatile));
}

// ---------------------------------------------------------------- SAMP_ITUNE
void gen_samp_itune(ust_block* b) {
  ust_fld& en = fld(b, st_en);
  if (!enable_open(b, en)) return;
  std::string l, h;
  tune_limit_texts(b, fld(b, st_tune), l, h);
  // A limit the tune block leaves blank is 0, as in the tune rows.
  if (l.empty()) l = "0";
  if (h.empty()) h = "0";
  const char* tune = val(b, st_tune);
  ust_fld& lo = fld(b, st_lo);
  ust_fld& hi = fld(b, st_hi);
  require_input(b, lo);
  require_input(b, hi);
  // The smallest integer, written as a decimal, is not a valid C constant of
  // type int; its hexadecimal image is used wherever the low limit appears.
  const std::string lo_text = lo.value == "-2147483648" ? "0x80000000" : lo.value;
  const char* limited = val(b, st_limited);
  out_file& c = *f_code;

  sample_on_edge(fld(b, st_sample), val(b, st_edge), [&] {
    c.print("      ti1 = %s;\n", val(b, st_in));
    // Integer comparisons use plain operators rather than the REAL_ macros.
    c.print("      if (ti1 > %s)\n", h.c_str());
    c.print("         ti1 = %s;\n", h.c_str());
    c.print("      else if (ti1 < %s)\n", l.c_str());
    c.print("         ti1 = %s;\n", l.c_str());
    c.print("      %s = ti1;\n", tune);
  });
  if (lo.linked() || hi.linked()) {
    c.print("if (%s > %s)\n", lo.value.c_str(), hi.value.c_str());
    c.print("   tb1 = TRUE;\n");
    c.print("else\n");
    c.print("   tb1 = FALSE;\n");
  } else {
    // The constant limits are truncated to long before being compared at generation time.
    const long lo_v = static_cast<long>(rc_value(lo.value));
    const long hi_v = static_cast<long>(rc_value(hi.value));
    c.print(lo_v > hi_v ? "tb1 = TRUE;\n" : "tb1 = FALSE;\n");
  }
  c.print("tb2 = tb3 = FALSE;\n");
  c.print("if( %s != 0x7FFFFFFF){\n", hi.value.c_str());
  c.print("  //only compare hi limit, if it is not max possible value\n");
  c.print("  if ((%s >= %s)  && (AllRgExecutedwMMM == TRUE))\n", tune, hi.value.c_str());
  c.print("  {\n");
  c.print("    %s = %s;\n", tune, hi.value.c_str());
  c.print("    %s = tb2 = TRUE;\n", limited);
  c.print("  }\n");
  c.print("}\n");
  c.print("if( %s != 0x80000000){\n", lo_text.c_str());
  c.print("  //only compare lo limit, if it is not min possible value\n");
  c.print("  if ((%s <= %s)  && (AllRgExecutedwMMM == TRUE))\n", tune, lo_text.c_str());
  c.print("  {\n");
  c.print("    %s = %s;\n", tune, lo_text.c_str());
  c.print("    %s = tb3 = TRUE;\n", limited);
  c.print("  }\n");
  c.print("}\n");
  c.print("if ((tb2 == FALSE) && (tb3 == FALSE))\n");
  c.print("   %s = FALSE;\n", limited);
  // lo_text is passed so that the low-limit output also carries the hexadecimal image.
  limit_outputs(b, lo_text.c_str());
  enable_close(en);
  volatile_check(b, fld(b, st_volatile));
}

// ---------------------------------------------------------------- SAMP_BTUNE, SAMP_CTUNE
void gen_samp_btune(ust_block* b) {
  ust_fld& en = fld(b, st_en);
  if (!enable_open(b, en)) return;
  // Only the boolean variant requires the tunable to be an input.
  require_input(b, fld(b, sb_tune));
  const char* tune = val(b, sb_tune);
  sample_on_edge(fld(b, sb_sample), val(b, sb_edge),
                 [&] { f_code->print("      %s = %s;\n", tune, val(b, st_in)); });
  f_code->print("%s = %s;\n", val(b, st_out), tune);
  enable_close(en);
  volatile_check(b, fld(b, sb_volatile));
}

void gen_samp_ctune(ust_block* b) {
  ust_fld& en = fld(b, st_en);
  if (!enable_open(b, en)) return;
  const char* tune = val(b, sb_tune);
  sample_on_edge(fld(b, sb_sample), val(b, sb_edge),
                 [&] { f_code->print("      memcpy(%s, %s, 40);\n", tune, val(b, st_in)); });
  f_code->print("memcpy(%s, %s, 40);\n", val(b, st_out), tune);
  enable_close(en);
  volatile_check(b, fld(b, sb_volatile));
}

// ---------------------------------------------------------------- free-running processes
void gen_freerun_processes() {
  // FieldBusUsed is declared, defined and initialised on every platform. The Egd variables are
  // added only when pf_zeph is false.
  f_hdr.print("extern int FieldBusUsed;\n");
  f_ram.print("int FieldBusUsed;\n");
  f_init.print("   FieldBusUsed = FALSE;\n");
  if (!pf_zeph) {
    f_hdr.print("extern int HasEgdBlock;\n");
    f_hdr.print("extern STRNG EgdFileName;\n");
    f_hdr.print("extern char EgdFileCmd[];\n");
    f_ram.print("int HasEgdBlock;\n");
    f_ram.print("STRNG EgdFileName;\n");
    f_ram.print("char EgdFileCmd[10];\n");
    f_init.print("   HasEgdBlock = FALSE;\n");
  }
}

// Only the two service-tool input types are entered here; the sample-and-tune generators are not.
void add_sample_tune_blocks(fb_table& t) {
  t["QU_INPUTS"] = gen_qu_inputs;
  t["MOMNTARY_B"] = gen_momntary_b;
}
