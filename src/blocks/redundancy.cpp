// Redundancy managers: two or three redundant readings reduced to one value.
// The boolean managers and the dual analog one are written out in full; the
// triple analog and time managers hand a record to a runtime routine.
#include "blocks/redundancy.h"

#include <string>

#include "blocks/generators.h"
#include "blocks/member_rule.h"
#include "blocks/process_kit.h"
#include "core/files.h"

namespace {

enum {
  B3_ENABLE = 1, B3_IN_1, B3_OVRD_1, B3_IN_2, B3_OVRD_2, B3_IN_3, B3_OVRD_3, B3_OUT, B3_FLT_1, B3_FLT_2, B3_FLT_3,
  B3_RST, B3_RST_TEMP, B3_DFLT, B3_DLY_TIME, B3_NUM_GOOD, B3_TEMP_TIME1, B3_TEMP_TIME2, B3_TEMP_TIME3
};
enum { B2_ENABLE = 1, B2_IN_1, B2_IN_2, B2_DFLT, B2_OUT, B2_DLY_TIME, B2_TEMP_TIME, B2_ALM };
enum {
  A2_OUT = 1, A2_ENABLE, A2_SPREAD, A2_VALUE_1, A2_VALUE_2, A2_MAXDIFF_AL, A2_IN_1_FLT, A2_IN_2_FLT, A2_ALL_FLT,
  A2_IN_1, A2_FLT_1, A2_DISABLE_1, A2_IN_2, A2_FLT_2, A2_DISABLE_2, A2_NORMAL_EQ, A2_MAXDIFF_EQ, A2_MAXDIFF_SP,
  A2_ALLFAIL_EQ, A2_ALM_DLY, A2_FAILONRATE, A2_FAILRATESP, A2_LO_SP, A2_HI_SP, A2_OVRD_LO, A2_OVRD_HI, A2_RST,
  A2_LO_DLY_1, A2_HI_DLY_1, A2_LO_DLY_2, A2_HI_DLY_2, A2_DLY_DIFF, A2_X0_1, A2_X0_2, A2_X1_1, A2_X1_2
};
// A_3_RM and T_3_RM share their field order.
enum {
  R3_OUT = 1, R3_ENABLE, R3_IN_1, R3_HW_FLT_1, R3_DISABLE_1, R3_IN_2, R3_HW_FLT_2, R3_DISABLE_2, R3_IN_3, R3_HW_FLT_3,
  R3_DISABLE_3, R3_ALLGOOD_EQ, R3_MAXDIFF_SP, R3_ALM_DLY, R3_MAXDIFF2EQ, R3_MAXDIFF3EQ, R3_TWOGOOD_EQ, R3_ALLFAIL_EQ,
  R3_SPREAD, R3_VALUE_1, R3_MAXDIFF_1, R3_VALUE_2, R3_MAXDIFF_2, R3_VALUE_3, R3_MAXDIFF_3, R3_MAXDIFF_AL, R3_ALL_FLT,
  R3_NUM_GOOD, R3_RST, R3_RST_TEMP, R3_TEMP_TIME1, R3_TEMP_TIME2, R3_TEMP_TIME3
};

// ---------------------------------------------------------------- B_3_RM

// A vote case with one good input passed through.
void b3_single(ust_block* b, const char* comment, int in, int good) {
  f_code->print("%s", comment);
  f_code->print("      {\n");
  f_code->print("      %s = %s;\n", val(b, B3_OUT), val(b, in));
  // Every caller passes 1 as good, so NUM_GOOD reports one usable input.
  f_code->print("      %s = %d;\n", val(b, B3_NUM_GOOD), good);
  f_code->print("      break;\n");
  f_code->print("      }\n");
}

// A vote case with two good inputs: agreement passes, else the default.
void b3_pair(ust_block* b, const char* comment, int in_a, int in_b) {
  f_code->print("%s", comment);
  f_code->print("      {\n");
  // The two booleans must match exactly; on disagreement the output falls back to DFLT, not to
  // either input, and NUM_GOOD is still 2.
  f_code->print("      if (%s == %s)\n", val(b, in_a), val(b, in_b));
  f_code->print("         %s = %s;\n", val(b, B3_OUT), val(b, in_a));
  f_code->print("      else\n");
  f_code->print("         %s = %s;\n", val(b, B3_OUT), val(b, B3_DFLT));
  f_code->print("      %s = 2;\n", val(b, B3_NUM_GOOD));
  f_code->print("      break;\n");
  f_code->print("      }\n");
}

// ---------------------------------------------------------------- A_2_RM

// The output rule of a choice field.
void a2_select(ust_block* b, const std::string& rule) {
  const char* out = val(b, A2_OUT);
  const char* in1 = val(b, A2_IN_1);
  const char* in2 = val(b, A2_IN_2);
  const char* fail = val(b, A2_ALLFAIL_EQ);
  // rule is the field's value text with its quotes, so it is compared against quoted literals; any
  // text other than these four rules writes no statement.
  if (rule == "\"HSS\"" || rule == "\"LSS\"") {
    if (rule == "\"HSS\"")
      f_code->print("   if (REAL_GTR(%s,%s))\n", in1, in2);
    else
      f_code->print("   if (REAL_LES(%s,%s))\n", in1, in2);
    f_code->print("      %s = %s;\n", out, in1);
    f_code->print("   else\n");
    f_code->print("      %s = %s;\n", out, in2);
  } else if (rule == "\"AVG\"") {
    // AVG halves the sum of the two inputs, for example (4 + 6) / 2 = 5.
    f_code->print("   %s = REAL_DIV(REAL_ADD(%s,%s),%s);\n", out, in1, in2, rcn(2.0));
  } else if (rule == "\"MEDIAN\"") {
    // MEDIAN takes the middle of in1, in2 and the ALLFAIL_EQ value; for example in1 = 5, in2 = 3,
    // fail = 4: in1 > in2, in1 > fail, in2 is not > fail, so the output is 4.
    f_code->print("   if(REAL_GTR(%s,%s))\n", in1, in2);
    f_code->print("      {\n");
    f_code->print("      if(REAL_GTR(%s,%s))\n", in1, fail);
    f_code->print("         {\n");
    f_code->print("         if (REAL_GTR(%s,%s))\n", in2, fail);
    f_code->print("            %s = %s;\n", out, in2);
    f_code->print("         else\n");
    f_code->print("            %s = %s;\n", out, fail);
    f_code->print("         }\n");
    f_code->print("      else\n");
    f_code->print("         %s = %s;\n", out, in1);
    f_code->print("      }\n");
    f_code->print("   else\n");
    f_code->print("      {\n");
    f_code->print("      if(REAL_GTR(%s,%s))\n", in2, fail);
    f_code->print("         {\n");
    f_code->print("         if(REAL_GTR(%s,%s))\n", in1, fail);
    f_code->print("            %s = %s;\n", out, in1);
    f_code->print("         else\n");
    f_code->print("            %s = %s;\n", out, fail);
    f_code->print("         }\n");
    f_code->print("      else\n");
    f_code->print("         %s = %s;\n", out, in2);
    f_code->print("      }\n");
  }
}

// A range check of one input (low or high) into its flag tb2 or tb3.
void a2_range(ust_block* b, bool low, int in, int dly, bool timed, const char* dtms) {
  const ust_fld& ovrd = fld(b, low ? A2_OVRD_LO : A2_OVRD_HI);
  // A constant TRUE override drops this check entirely; a linked override is tested at run time
  // instead.
  if (!ovrd.src && const_true(ovrd)) return;
  const char* flag = low ? "tb2" : "tb3";
  if (low)
    f_code->print("if (REAL_LES(%s,%s))\n", val(b, in), val(b, A2_LO_SP));
  else
    f_code->print("if (REAL_GTR(%s,%s))\n", val(b, in), val(b, A2_HI_SP));
  f_code->print("   {\n");
  if (ovrd.src) f_code->print("   if (%s == FALSE)\n", ovrd.value.c_str());
  f_code->print("      {\n");
  // tb5 marks the input as out of range on this cycle even before the delay runs out, so it leaves
  // the selection at once while its flag waits for the delay.
  f_code->print("      tb5 = TRUE;\n");
  // The timer grows by dtms per cycle and is compared with ALM_DLY, so both are in milliseconds;
  // with dt = 0.1 s and ALM_DLY = 500 the flag is set on the sixth out-of-range cycle (0, 100, ...
  // 500).
  if (timed) {
    f_code->print("      if (REAL_GEQ(%s,%s))\n", val(b, dly), val(b, A2_ALM_DLY));
    f_code->print("         %s = TRUE;\n", flag);
    f_code->print("      else\n");
    f_code->print("         %s = REAL_ADD(%s,%s);\n", val(b, dly), val(b, dly), dtms);
  } else {
    f_code->print("       %s = TRUE;\n", flag);
  }
  f_code->print("      }\n");
  f_code->print("   }\n");
  // This else belongs to the range test, so the timer clears only when the input is back in range;
  // a linked override that is TRUE leaves it unchanged.
  f_code->print("else\n");
  f_code->print("   %s = %s;\n", val(b, dly), rcn(0.0));
}

// The rate, range and fault checks of input k (1 or 2).
void a2_input(ust_block* b, int k, bool timed, const char* dt, const char* dtms) {
  const int in = k == 1 ? A2_IN_1 : A2_IN_2;
  const int x0 = k == 1 ? A2_X0_1 : A2_X0_2;
  const int x1 = k == 1 ? A2_X1_1 : A2_X1_2;
  const int in_flt = k == 1 ? A2_IN_1_FLT : A2_IN_2_FLT;
  const ust_fld& rate = fld(b, A2_FAILONRATE);
  // The rate check exists when FAILONRATE is linked or a constant TRUE; with a constant TRUE the
  // braces form a plain block.
  if (rate.src || const_true(rate)) {
    if (rate.src) f_code->print("if (%s == TRUE)\n", rate.value.c_str());
    f_code->print("   {\n");
    // X1_k moves toward the mean of the current and previous input by the fraction dt/(0.2+dt),
    // and that step over dt is the rate; for example dt = 0.1, x0 = x1 = 10, in = 16:
    // (16+10-20)·(1/3) = 2, x1 becomes 12, and the rate is 20.
    f_code->print("   tr2=REAL_MUL(\n");
    f_code->print("       REAL_SUB(REAL_ADD(%s,%s),REAL_MUL(%s,%s)),\n", val(b, in), val(b, x0), rcn(2.0), val(b, x1));
    f_code->print("       REAL_DIV(%s,REAL_ADD(REAL_MUL(%s,%s),%s)));\n", dt, rcn(2.0), rcn(0.1), dt);
    f_code->print("   %s = REAL_ADD(%s,tr2);\n", val(b, x1), val(b, x1));
    f_code->print("   tr2 = REAL_DIV(tr2,%s);\n", dt);
    f_code->print("   if (REAL_LES(tr2,%s))\n", rcn(0.0));
    f_code->print("      tr2 = REAL_NEG(tr2);\n");
    f_code->print("   if (REAL_GTR(tr2,%s))\n", val(b, A2_FAILRATESP));
    f_code->print("      tb4 = TRUE;\n");
    f_code->print("   else\n");
    f_code->print("      tb4 = FALSE;\n");
    f_code->print("   }\n");
    if (rate.src) f_code->print("else tb4 = FALSE;\n");
    // The previous input is stored every cycle, even while a linked FAILONRATE is FALSE, so the
    // first enabled cycle starts from a current value.
    f_code->print("%s = %s;\n", val(b, x0), val(b, in));
  } else {
    // With a constant FALSE, no rate state is written, and X0_k is never updated.
    f_code->print("tb4 = FALSE;\n");
  }
  // Seeding the range flags from IN_k_FLT keeps a fault once set, because IN_k_FLT is then
  // re-written from tb1 or tb2; only the reset clears it.
  f_code->print("tb2 = tb3 = tb5 = %s;\n", val(b, in_flt));
  a2_range(b, true, in, k == 1 ? A2_LO_DLY_1 : A2_LO_DLY_2, timed, dtms);
  a2_range(b, false, in, k == 1 ? A2_HI_DLY_1 : A2_HI_DLY_2, timed, dtms);
  if (k == 1) {
    f_code->print("tb1 = tb2 || tb3 || tb4 || %s;\n", val(b, A2_FLT_1));
    // A disabled input keeps its fault flag unchanged and counts as bad in the selection.
    f_code->print("if (%s == FALSE)\n", val(b, A2_DISABLE_1));
    f_code->print("   %s = tb1;\n", val(b, A2_IN_1_FLT));
    f_code->print("else\n");
    f_code->print("   tb1 = TRUE;\n");
    f_code->print("%s = %s;\n", val(b, A2_VALUE_1), val(b, A2_IN_1));
    // ti1 saves input 1's state because the second call reuses tb2 to tb5; input 1 must therefore
    // be written first.
    f_code->print("ti1 = (int)tb1 || tb5;\n");
    f_code->print("tb1 = tb1 || tb5 || %s;\n", val(b, A2_DISABLE_1));
  } else {
    // tb2 is reused here to hold whether input 2 is bad.
    f_code->print("tb2 = tb2 || tb3 || tb4 || %s;\n", val(b, A2_FLT_2));
    f_code->print("if (%s == FALSE)\n", val(b, A2_DISABLE_2));
    f_code->print("   %s = tb2;\n", val(b, A2_IN_2_FLT));
    f_code->print("else\n");
    f_code->print("   tb2 = TRUE;\n");
    f_code->print("%s = %s;\n", val(b, A2_VALUE_2), val(b, A2_IN_2));
    // ALL_FLT is set when both inputs are bad and at least one is not disabled; nothing here
    // clears it, so it holds until the reset.
    f_code->print("if (ti1==TRUE && (tb2==TRUE || tb5))\n");
    f_code->print("   if((%s == FALSE) || (%s == FALSE))\n", val(b, A2_DISABLE_1), val(b, A2_DISABLE_2));
    f_code->print("      %s = TRUE;\n", val(b, A2_ALL_FLT));
    f_code->print("tb2 = tb2 || tb5 || %s;\n", val(b, A2_DISABLE_2));
  }
}

// ---------------------------------------------------------- A_3_RM, T_3_RM

// The record of a triple manager: inputs, parameters, pointers and the call.
// The time manager writes its constant parameters into tmp_init.c and its
// constant times as seconds and microseconds.
void gen_triple(ust_block* b, bool time) {
  const ust_fld& en = fld(b, R3_ENABLE);
  if (!enable_open(b, en)) return;
  const char* cn = b->cname.c_str();
  // The time manager's one-time assignments go to the init file, the analog manager's to f_rtx.
  out_file& once = time ? f_init : f_rtx;
  if (time) {
    // The record is defined with the runtime variables and declared extern in the header.
    f_rt_v.print("struct t_3_rm  %s_vars;\n", cn);
    f_hdr.print("extern struct t_3_rm      %s_vars;\n", cn);
  } else {
    f_rt_v.print("struct a_3_rm  %s_vars;\n", cn);
    f_hdr.print("extern struct a_3_rm      %s_vars;\n", cn);
  }

  const int ins[] = {R3_IN_1, R3_IN_2, R3_IN_3};
  for (int k = 0; k < 3; ++k) {
    const ust_fld& in = fld(b, ins[k]);
    // A constant time input is split by time_parts into seconds and microseconds; linked inputs
    // and every analog input are copied as they are.
    if (time && !in.src) {
      long sec = 0, usec = 0;
      time_parts(in.value, sec, usec);
      f_code->print("%s_vars.value%d.sec  =%ld;\n", cn, k + 1, sec);
      f_code->print("%s_vars.value%d.Usec =%ld;\n", cn, k + 1, usec);
    } else {
      f_code->print("%s_vars.value%d     =%s;\n", cn, k + 1, in.value.c_str());
    }
  }

  // Each parameter goes to the file that member_file returns for its field, with once as the file
  // passed in.
  auto param = [&](int slot, const char* member) {
    member_file(fld(b, slot), once).print("%s_vars.%s=%s;\n", cn, member, val(b, slot));
  };
  param(R3_DISABLE_1, "disable1");
  param(R3_DISABLE_2, "disable2");
  param(R3_DISABLE_3, "disable3");
  param(R3_HW_FLT_1, "hw_flt_1");
  param(R3_HW_FLT_2, "hw_flt_2");
  param(R3_HW_FLT_3, "hw_flt_3");
  const ust_fld& maxdiff = fld(b, R3_MAXDIFF_SP);
  if (time && !maxdiff.src) {
    // The constant holds milliseconds: seconds and microseconds as for every
    // other constant time.
    long sec = 0, usec = 0;
    time_parts(maxdiff.value, sec, usec);
    f_init.print("(%s_vars.maxdiff_sp).sec=%ld;\n", cn, sec);
    f_init.print("(%s_vars.maxdiff_sp).Usec=%ld;\n", cn, usec);
  } else {
    param(R3_MAXDIFF_SP, "maxdiff_sp");
  }
  param(R3_ALM_DLY, "alm_dly");
  param(R3_ALLGOOD_EQ, "allgood_eq");
  param(R3_MAXDIFF2EQ, "maxdiff2eq");
  param(R3_MAXDIFF3EQ, "maxdiff3eq");
  param(R3_TWOGOOD_EQ, "twogood_eq");
  const ust_fld& allfail = fld(b, R3_ALLFAIL_EQ);
  // Unlike maxdiff_sp, a constant ALLFAIL_EQ time is written into the per-cycle code.
  if (time && !allfail.src) {
    long sec = 0, usec = 0;
    time_parts(allfail.value, sec, usec);
    f_code->print("%s_vars.allfail_eq.sec  =%ld;\n", cn, sec);
    f_code->print("%s_vars.allfail_eq.Usec =%ld;\n", cn, usec);
  } else {
    param(R3_ALLFAIL_EQ, "allfail_eq");
  }
  member_file(fld(b, R3_RST), once).print("%s_vars.reset     =%s;\n", cn, val(b, R3_RST));

  // ts holds the block period in milliseconds, for example 0.05 s gives 50.
  f_rtx.print("%s_vars.ts        =%s;\n", cn, rcn(block_dt(b) * 1000.0));
  // The record holds pointers to the block's outputs, so the runtime routine writes them in place.
  f_rtx.print("%s_vars.output    =&%s;\n", cn, val(b, R3_OUT));
  f_rtx.print("%s_vars.dis_value1=&%s;\n", cn, val(b, R3_VALUE_1));
  f_rtx.print("%s_vars.dis_value2=&%s;\n", cn, val(b, R3_VALUE_2));
  f_rtx.print("%s_vars.dis_value3=&%s;\n", cn, val(b, R3_VALUE_3));
  f_rtx.print("%s_vars.spread    =&%s;\n", cn, val(b, R3_SPREAD));
  f_rtx.print("%s_vars.maxdiff_al=&%s;\n", cn, val(b, R3_MAXDIFF_AL));
  f_rtx.print("%s_vars.all_flt   =&%s;\n", cn, val(b, R3_ALL_FLT));
  f_rtx.print("%s_vars.maxdiff_1 =&%s;\n", cn, val(b, R3_MAXDIFF_1));
  f_rtx.print("%s_vars.maxdiff_2 =&%s;\n", cn, val(b, R3_MAXDIFF_2));
  f_rtx.print("%s_vars.maxdiff_3 =&%s;\n", cn, val(b, R3_MAXDIFF_3));
  f_rtx.print("%s_vars.num_good  =&%s;\n", cn, val(b, R3_NUM_GOOD));
  f_rtx.print("%s_vars.temptime1 =&%s;\n", cn, val(b, R3_TEMP_TIME1));
  f_rtx.print("%s_vars.temptime2 =&%s;\n", cn, val(b, R3_TEMP_TIME2));
  f_rtx.print("%s_vars.temptime3 =&%s;\n", cn, val(b, R3_TEMP_TIME3));
  // The call is written after every per-cycle member assignment above it.
  f_code->print(time ? "t_3_rm(&%s_vars);\n" : "a_3_rm(&%s_vars);\n", cn);
  enable_close(en);
}

}  // namespace

void gen_b_3_rm(ust_block* b) {
  const ust_fld& en = fld(b, B3_ENABLE);
  if (!enable_open(b, en)) return;
  const ust_fld& rst = fld(b, B3_RST);
  // With a linked reset the faults clear when it is TRUE; a constant TRUE clears them every cycle,
  // and a constant FALSE writes nothing.
  if (rst.src) f_code->print("if (%s == TRUE)\n", rst.value.c_str());
  if (rst.src || const_true(rst))
    f_code->print("   %s = %s = %s = FALSE;\n", val(b, B3_FLT_1), val(b, B3_FLT_2), val(b, B3_FLT_3));
  f_code->print("\n/* Calculate state (#1-7) of B_3_RM block based on OVRD_x/HW_FLT_x/FLT_x */\n");
  // ti1 becomes a bit mask of usable inputs, bit k for input k+1; for example overrides 1 and 3
  // FALSE and override 2 TRUE give 1 + 4 = 5.
  f_code->print("ti1=0;\n");
  const int ovrd[] = {B3_OVRD_1, B3_OVRD_2, B3_OVRD_3};
  const int ins[] = {B3_IN_1, B3_IN_2, B3_IN_3};
  const int flts[] = {B3_FLT_1, B3_FLT_2, B3_FLT_3};
  const int timers[] = {B3_TEMP_TIME1, B3_TEMP_TIME2, B3_TEMP_TIME3};
  for (int k = 0; k < 3; ++k) {
    const ust_fld& o = fld(b, ovrd[k]);
    // An input whose override is a constant TRUE never adds its bit.
    if (!o.src && const_true(o)) continue;
    if (o.src) f_code->print("if(%s == FALSE)\n", o.value.c_str());
    f_code->print("   ti1+=%d;\n", 1 << k);
  }

  // The cases follow the mask: 1, 2 and 4 are single inputs; 3, 5 and 6 are pairs; 7 is all three.
  f_code->print("switch(ti1)\n");
  f_code->print("   {\n");
  f_code->print("   case 0:  /* all inputs BAD */\n");
  f_code->print("      {\n");
  f_code->print("      %s = %s;\n", val(b, B3_OUT), val(b, B3_DFLT));
  f_code->print("      %s = 0;\n", val(b, B3_NUM_GOOD));
  f_code->print("      break;\n");
  f_code->print("      }\n");
  b3_single(b, "   case 1:  /* only INPUT #1 is OK */\n", B3_IN_1, 1);
  b3_single(b, "   case 2:  /* only INPUT #2 is OK */\n", B3_IN_2, 1);
  b3_pair(b, "   case 3:  /* Input #1 and Number 2 are OK */\n", B3_IN_1, B3_IN_2);
  b3_single(b, "   case 4:  /* only INPUT #3 is OK */\n", B3_IN_3, 1);
  b3_pair(b, "   case 5:  /* Input #1 and Input #3 are OK */\n", B3_IN_1, B3_IN_3);
  b3_pair(b, "   case 6:  /* Input #2 and Input #3 are OK */\n", B3_IN_2, B3_IN_3);
  f_code->print("   case 7:  /* All Inputs are OK */\n");
  f_code->print("      {\n");
  f_code->print("      ti2 = 0;\n");
  for (int k = 0; k < 3; ++k) {
    f_code->print("      if (%s == TRUE)\n", val(b, ins[k]));
    f_code->print("         ti2 += %d;\n", 1 << k);
  }
  // ti2 is the mask of TRUE inputs; 3, 5, 6 and 7 are exactly the masks with at least two bits
  // set, so the output is the majority.
  f_code->print("      if ((ti2 >= 5) || (ti2 == 3))\n");
  f_code->print("         %s = TRUE;\n", val(b, B3_OUT));
  f_code->print("      else\n");
  f_code->print("         %s = FALSE;\n", val(b, B3_OUT));
  f_code->print("      %s = 3;\n", val(b, B3_NUM_GOOD));
  f_code->print("      break;\n");
  f_code->print("      }\n");
  f_code->print("   }\n");

  // Fault timers here count in seconds against DLY_TIME, unlike the millisecond timers of A_2_RM.
  const char* dt = rcn(block_dt(b));
  for (int k = 0; k < 3; ++k) {
    const ust_fld& o = fld(b, ovrd[k]);
    if (!o.src && const_true(o)) continue;
    const char* timer = val(b, timers[k]);
    const char* flt = val(b, flts[k]);
    if (o.src) f_code->print("if(%s == FALSE)\n", o.value.c_str());
    f_code->print("   {\n");
    // An input that differs from the voted output runs its timer until DLY_TIME, then sets its
    // fault.
    f_code->print("   if (%s != %s)\n", val(b, ins[k]), val(b, B3_OUT));
    f_code->print("      {\n");
    f_code->print("      if (REAL_GEQ(%s,%s))\n", timer, val(b, B3_DLY_TIME));
    f_code->print("         %s = TRUE;\n", flt);
    f_code->print("      else\n");
    f_code->print("         %s = REAL_ADD(%s,%s);\n", timer, timer, dt);
    f_code->print("      }\n");
    // Once the fault is set the timer is held, and it is cleared only while the input agrees and
    // has no fault.
    f_code->print("   else if (%s == FALSE)\n", flt);
    f_code->print("      %s = %s;\n", timer, rcn(0.0));
    f_code->print("   }\n");
    // A linked override that is TRUE clears the timer, so a later fault starts from zero.
    if (o.src) {
      f_code->print("else\n");
      f_code->print("   %s = %s;\n", timer, rcn(0.0));
    }
  }
  enable_close(en);
}

void gen_b_2_rm(ust_block* b) {
  const ust_fld& en = fld(b, B2_ENABLE);
  if (!enable_open(b, en)) return;
  // The delay logic is written only if DLY_TIME is linked or non-zero; otherwise a mismatch alarms
  // at once.
  const bool timed = linked_or_nonzero(fld(b, B2_DLY_TIME));
  const char* timer = val(b, B2_TEMP_TIME);
  f_code->print("if (%s == %s)\n", val(b, B2_IN_1), val(b, B2_IN_2));
  f_code->print("{\n");
  f_code->print("   %s = %s;\n", val(b, B2_OUT), val(b, B2_IN_1));
  f_code->print("   %s = FALSE;\n", val(b, B2_ALM));
  // Agreement clears the timer, so only an unbroken mismatch raises the alarm.
  if (timed) f_code->print("   %s = %s;\n", timer, rcn(0.0));
  f_code->print("}\n");
  f_code->print("else\n");
  f_code->print("{\n");
  // While the inputs differ, the output is DFLT, whether or not the alarm has been raised yet.
  f_code->print("   %s = %s;\n", val(b, B2_OUT), val(b, B2_DFLT));
  if (timed) {
    f_code->print("   if (REAL_GEQ(%s,%s))\n", timer, val(b, B2_DLY_TIME));
    f_code->print("      {\n");
  }
  f_code->print("      %s = TRUE;\n", val(b, B2_ALM));
  if (timed) {
    f_code->print("            }\n");
    f_code->print("         else\n");
    f_code->print("            {\n");
    f_code->print("            %s = REAL_ADD(%s,%s);\n", timer, timer, rcn(block_dt(b)));
    f_code->print("            }\n");
  }
  f_code->print("}\n");
  enable_close(en);
}

void gen_a_2_rm(ust_block* b) {
  const ust_fld& en = fld(b, A2_ENABLE);
  if (!enable_open(b, en)) return;
  // dt in seconds feeds the rate check; dtms feeds the alarm timers in milliseconds.
  const double dt_s = block_dt(b);
  const char* dt = rcn(dt_s);
  const char* dtms = rcn(dt_s * 1000.0);
  const bool timed = linked_or_nonzero(fld(b, A2_ALM_DLY));
  const ust_fld& rst = fld(b, A2_RST);
  const char* maxdiff_al = val(b, A2_MAXDIFF_AL);
  const char* spread = val(b, A2_SPREAD);

  // The reset clears the latched alarm and fault outputs before this cycle's checks can set them
  // again.
  if (rst.src) f_code->print("if (%s == TRUE)\n", rst.value.c_str());
  if (rst.src || const_true(rst)) {
    f_code->print("   {\n");
    for (int out : {A2_MAXDIFF_AL, A2_IN_1_FLT, A2_IN_2_FLT, A2_ALL_FLT}) f_code->print("   %s = FALSE;\n", val(b, out));
    f_code->print("   }\n");
  }
  // Input 1 must come first, because the second call reads ti1 and tb1 from it.
  a2_input(b, 1, timed, dt, dtms);
  a2_input(b, 2, timed, dt, dtms);

  // tr1 is the absolute difference of the inputs and becomes the spread when both are good.
  f_code->print("tr1=REAL_SUB(%s,%s);\n", val(b, A2_IN_1), val(b, A2_IN_2));
  f_code->print("if (REAL_LES(tr1,%s))\n", rcn(0.0));
  f_code->print("   tr1 = REAL_NEG(tr1);\n");
  // Either override, while set, turns off the difference check through tb5.
  f_code->print("tb3=%s;\n", val(b, A2_OVRD_LO));
  f_code->print("tb4=%s;\n", val(b, A2_OVRD_HI));
  f_code->print("tb5=tb3||tb4;\n");
  f_code->print("tb3=tb4=FALSE;\n");
  // The difference check runs only when both inputs are usable; its timer counts milliseconds
  // against ALM_DLY, like the range timers.
  f_code->print("if(tb1==FALSE && tb2==FALSE && REAL_GTR(tr1,%s) && tb5==FALSE)\n", val(b, A2_MAXDIFF_SP));
  f_code->print("   {\n");
  f_code->print("   tb3 = TRUE;\n");
  if (timed) {
    f_code->print("   if (REAL_GEQ(%s,%s))\n", val(b, A2_DLY_DIFF), val(b, A2_ALM_DLY));
    f_code->print("      %s = TRUE;\n", maxdiff_al);
    f_code->print("   else\n");
    f_code->print("      %s = REAL_ADD(%s,%s);\n", val(b, A2_DLY_DIFF), val(b, A2_DLY_DIFF), dtms);
  } else {
    f_code->print("   %s = TRUE;\n", maxdiff_al);
  }
  f_code->print("   }\n");
  f_code->print("else\n");
  f_code->print("   {\n");
  f_code->print("   %s = %s;\n", val(b, A2_DLY_DIFF), rcn(0.0));
  f_code->print("   tb3 = FALSE;\n");
  f_code->print("   }\n");

  // Both inputs good and no difference alarm: the NORMAL_EQ rule chooses the output.
  f_code->print("if (tb1==FALSE && tb2==FALSE && tb3==FALSE && %s==FALSE)\n", maxdiff_al);
  f_code->print("   { /* all OK */\n");
  f_code->print("   %s = tr1;\n", spread);
  a2_select(b, fld(b, A2_NORMAL_EQ).value);
  f_code->print("   }\n");
  // Only input 1 good: it passes through, with the spread at zero.
  f_code->print("else if (tb1==FALSE && tb2==TRUE)\n");
  f_code->print("   {\n");
  f_code->print("   %s = %s;\n", spread, rcn(0.0));
  f_code->print("   %s = %s;\n", val(b, A2_OUT), val(b, A2_IN_1));
  f_code->print("   }\n");
  f_code->print("else if (tb1==TRUE && tb2==FALSE)\n");
  f_code->print("   {\n");
  f_code->print("   %s = %s;\n", spread, rcn(0.0));
  f_code->print("   %s = %s;\n", val(b, A2_OUT), val(b, A2_IN_2));
  f_code->print("   }\n");
  // MAXDIFF_AL is only cleared by the reset, so once raised, the MAXDIFF_EQ rule stays in use
  // while both inputs are good; a difference still inside its delay also uses that rule.
  f_code->print("else if ( (tb1==FALSE && tb2==FALSE && tb3==TRUE) ||\n");
  f_code->print("         (%s==TRUE && tb1==FALSE && tb2==FALSE) )\n", maxdiff_al);
  f_code->print("   { /* in1 & in2 OK, MAX_DIF alarm */\n");
  f_code->print("   %s = %s;\n", spread, rcn(0.0));
  a2_select(b, fld(b, A2_MAXDIFF_EQ).value);
  f_code->print("   }\n");
  // Both inputs bad: the output is the ALLFAIL_EQ value.
  f_code->print("else\n");
  f_code->print("   {\n");
  f_code->print("   %s = %s;\n", spread, rcn(0.0));
  f_code->print("   %s = %s;\n", val(b, A2_OUT), val(b, A2_ALLFAIL_EQ));
  f_code->print("   }\n");
  enable_close(en);
}

// Both triple managers share gen_triple because their fields share one order.
void gen_a_3_rm(ust_block* b) { gen_triple(b, false); }

void gen_t_3_rm(ust_block* b) { gen_triple(b, true); }

// Each block type name maps to its generator in the table.
void add_redundancy_blocks(fb_table& t) {
  t["B_3_RM"] = gen_b_3_rm;
  t["B_2_RM"] = gen_b_2_rm;
  t["A_2_RM"] = gen_a_2_rm;
  t["A_3_RM"] = gen_a_3_rm;
  t["T_3_RM"] = gen_t_3_rm;
}
