// The ratio limiter: a speed and a pressure demand mapped onto an HP and an
// LP valve demand, the demand without priority limited so that neither valve
// leaves its lift range.
#include "blocks/ratio_lim.h"

#include <initializer_list>
#include <string>

#include "blocks/generators.h"
#include "blocks/process_kit.h"
#include "core/files.h"

namespace {

enum {
  RL_ENABLE = 1, RL_S_IN, RL_P_IN, RL_HP_POS, RL_LP_POS, RL_LMT_PRIO, RL_LPMAX_PRIO, RL_HPMAX_LIFT, RL_HPMIN_LIFT,
  RL_LPMAX_LIFT, RL_LPMIN_LIFT, RL_MAX_S, RL_MAX_P, RL_K1, RL_K2, RL_K3, RL_K4, RL_K5, RL_K6, RL_HP_OUT, RL_LP_OUT,
  RL_S_PID_FDBK, RL_P_PID_FDBK, RL_LIMITED_OR, RL_HPMAX_LMT, RL_HPMIN_LMT, RL_LPMAX_LMT, RL_LPMIN_LMT, RL_MAX_S_LMT,
  RL_MAX_P_LMT
};

// A bound: the value of the other demand at which a valve reaches a lift,
// ((lift - ka * demand) - kc) / kb, into one scratch variable.
struct bound {
  const char* comment;
  const char* first_line;
};
const bound lp0 = {"   /* lp0 */\n", "   tr2 = REAL_DIV(REAL_SUB(REAL_SUB(%s,\n"};
const bound lp1 = {"   /* lp1 */\n", "   tr1 = REAL_DIV(REAL_SUB(REAL_SUB(%s,\n"};
const bound hp1 = {"   /* hp1 */\n", "   tr3 = REAL_DIV(REAL_SUB(REAL_SUB(%s,\n"};
const bound hp0 = {"   /* hp0 */\n", "   tr4 = REAL_DIV(REAL_SUB(REAL_SUB(%s,\n"};

void write_bound(ust_block* b, const bound& bd, int lift, int ka, int demand, int kc, int kb) {
  f_code->print("%s", bd.comment);
  f_code->print(bd.first_line, val(b, lift));
  f_code->print("         REAL_MUL(%s,%s)),%s),%s);\n", val(b, ka), val(b, demand), val(b, kc), val(b, kb));
}

// One limit step at depth 1 or 2: test, set the flag and LIMITED_OR, clear
// the flags it overrides, take the new value; else clear the flag.
void limit_step(ust_block* b, int depth, const std::string& test, int flag, std::initializer_list<int> clears,
                const std::string& new_value) {
  const char* in = depth == 1 ? "      " : "         ";
  const char* out = depth == 1 ? "   " : "      ";
  f_code->put(test);
  f_code->print("%s{\n", in);
  f_code->print("%s%s = TRUE;\n", in, val(b, flag));
  f_code->print("%s%s = TRUE;\n", in, val(b, RL_LIMITED_OR));
  for (int c : clears) f_code->print("%s%s = FALSE;\n", in, val(b, c));
  f_code->put(new_value);
  f_code->print("%s}\n", in);
  f_code->print("%selse\n", out);
  f_code->print("%s%s = FALSE;\n", in, val(b, flag));
}

// A line with one value text between two fixed parts.
std::string line(const char* before, const std::string& v, const char* after) { return before + v + after; }

// The speed-based LP-maximum bound and the pressure-based one.
void lp1_speed(ust_block* b) { write_bound(b, lp1, RL_LPMAX_LIFT, RL_K4, RL_S_IN, RL_K6, RL_K5); }
void lp1_pressure(ust_block* b) { write_bound(b, lp1, RL_LPMAX_LIFT, RL_K5, RL_P_IN, RL_K6, RL_K4); }

// Speed priority: the pressure demand gives way.
void speed_priority(ust_block* b) {
  const ust_fld& lpmax = fld(b, RL_LPMAX_PRIO);
  const std::string max_s = val(b, RL_MAX_S);
  const std::string max_p = val(b, RL_MAX_P);
  write_bound(b, lp0, RL_LPMIN_LIFT, RL_K4, RL_S_IN, RL_K6, RL_K5);
  write_bound(b, hp1, RL_HPMAX_LIFT, RL_K1, RL_S_IN, RL_K3, RL_K2);
  write_bound(b, hp0, RL_HPMIN_LIFT, RL_K1, RL_S_IN, RL_K3, RL_K2);
  f_code->print("   %s = FALSE;\n", val(b, RL_LIMITED_OR));
  f_code->print("   p_prime = %s;\n", val(b, RL_P_IN));
  limit_step(b, 1, "   if(REAL_GTR(p_prime,tr3))\n", RL_HPMAX_LMT, {}, "      p_prime = tr3;\n");
  limit_step(b, 1, line("   if(REAL_GTR(p_prime,", max_p, "))\n"), RL_MAX_P_LMT, {RL_HPMAX_LMT},
             line("      p_prime = ", max_p, ";\n"));
  limit_step(b, 1, "   if(REAL_GTR(p_prime,tr2))\n", RL_LPMIN_LMT, {RL_HPMAX_LMT, RL_MAX_P_LMT},
             "      p_prime = tr2;\n");

  if (lpmax.src) {
    f_code->print("   if(%s == FALSE)\n", lpmax.value.c_str());
    lp1_speed(b);
    f_code->print("   else\n");
    lp1_pressure(b);
  } else if (const_true(lpmax)) {
    lp1_pressure(b);
  } else {
    lp1_speed(b);
  }

  if (lpmax.src) {
    f_code->print("   if(%s == FALSE)\n", lpmax.value.c_str());
    f_code->print("      {\n");
  }
  if (lpmax.src || !const_true(lpmax)) {
    f_code->print("      s_prime = %s;\n", val(b, RL_S_IN));
    limit_step(b, 2, line("      if(REAL_GTR(s_prime,", max_s, "))\n"), RL_MAX_S_LMT, {},
               line("         s_prime = ", max_s, ";\n"));
    limit_step(b, 2, "      if(REAL_LES(p_prime,tr4))\n", RL_HPMIN_LMT, {}, "         p_prime = tr4;\n");
    limit_step(b, 2, "      if(REAL_LES(p_prime,tr1))\n", RL_LPMAX_LMT, {RL_HPMIN_LMT}, "         p_prime = tr1;\n");
  }
  if (lpmax.src) {
    f_code->print("      }\n");
    f_code->print("   else\n");
    f_code->print("      {\n");
  }
  if (lpmax.src || const_true(lpmax)) {
    f_code->print("      s_prime = %s;\n", val(b, RL_S_IN));
    limit_step(b, 2, line("      if(REAL_GTR(s_prime,", max_s, "))\n"), RL_MAX_S_LMT, {},
               line("         s_prime = ", max_s, ";\n"));
    limit_step(b, 2, "      if(REAL_GTR(s_prime,tr1))\n", RL_LPMAX_LMT, {RL_MAX_S_LMT}, "         s_prime = tr1;\n");
    limit_step(b, 2, "      if(REAL_LES(p_prime,tr4))\n", RL_HPMIN_LMT, {}, "         p_prime = tr4;\n");
  }
  if (lpmax.src) f_code->print("      }\n");
}

// Pressure priority: the speed demand gives way.
void pressure_priority(ust_block* b) {
  const std::string max_s = val(b, RL_MAX_S);
  const std::string max_p = val(b, RL_MAX_P);
  lp1_pressure(b);
  write_bound(b, lp0, RL_LPMIN_LIFT, RL_K5, RL_P_IN, RL_K6, RL_K4);
  write_bound(b, hp1, RL_HPMAX_LIFT, RL_K2, RL_P_IN, RL_K3, RL_K1);
  write_bound(b, hp0, RL_HPMIN_LIFT, RL_K2, RL_P_IN, RL_K3, RL_K1);
  f_code->print("   %s = FALSE;\n", val(b, RL_LIMITED_OR));
  f_code->print("   s_prime = %s;\n", val(b, RL_S_IN));
  limit_step(b, 1, "   if(REAL_LES(s_prime,tr2))\n", RL_LPMIN_LMT, {}, "      s_prime = tr2;\n");
  limit_step(b, 1, "   if(REAL_LES(s_prime,tr4))\n", RL_HPMIN_LMT, {RL_LPMIN_LMT}, "      s_prime = tr4;\n");
  limit_step(b, 1, "   if(REAL_GTR(s_prime,tr1))\n", RL_LPMAX_LMT, {}, "      s_prime = tr1;\n");
  limit_step(b, 1, "   if(REAL_GTR(s_prime,tr3))\n", RL_HPMAX_LMT, {RL_LPMAX_LMT}, "      s_prime = tr3;\n");
  limit_step(b, 1, line("   if(REAL_GTR(s_prime,", max_s, "))\n"), RL_MAX_S_LMT, {RL_LPMAX_LMT, RL_HPMAX_LMT},
             line("      s_prime = ", max_s, ";\n"));
  f_code->print("   p_prime = %s;\n", val(b, RL_P_IN));
  limit_step(b, 1, line("   if(REAL_GTR(p_prime,", max_p, "))\n"), RL_MAX_P_LMT, {},
             line("      p_prime = ", max_p, ";\n"));
}

// A valve clamp that only sets flags.
void clamp(ust_block* b, const char* test, const char* var, int lift, int flag) {
  f_code->print(test, var, val(b, lift));
  f_code->print("   {\n");
  f_code->print("   %s = %s;\n", var, val(b, lift));
  f_code->print("   %s = TRUE;\n", val(b, flag));
  f_code->print("   %s = TRUE;\n", val(b, RL_LIMITED_OR));
  f_code->print("   }\n");
}

}  // namespace

// One output of the block: t = ks*s' + kp*p' + k0; the feedback of one
// controller, (t - (k_other*other + k0)) / k_own; then t within its limits.
struct ratio_output {
  const char* side;   // HP or LP
  const char* t;      // the scratch that holds the output
  int ks, kp, k0;     // slots of the output's coefficients
  const char* other;  // the prime taken out of the feedback
  int k_other, k_own, fdbk, max_lift, max_lmt, min_lift, min_lmt, out;
};

void write_output(ust_block* b, const ratio_output& o) {
  f_code->print("/* %s out */\n", o.side);
  f_code->print("%s = REAL_ADD(REAL_ADD(REAL_MUL(%s,s_prime),\n", o.t, val(b, o.ks));
  f_code->print("      REAL_MUL(%s,p_prime)),%s);\n", val(b, o.kp), val(b, o.k0));
  f_code->print("%s = REAL_DIV(REAL_SUB(%s,REAL_ADD(\n", val(b, o.fdbk), o.t);
  f_code->print(" REAL_MUL(%s,%s),%s)),%s);\n", val(b, o.k_other), o.other, val(b, o.k0), val(b, o.k_own));
  clamp(b, "if (REAL_GTR(%s,%s))\n", o.t, o.max_lift, o.max_lmt);
  clamp(b, "if (REAL_LES(%s,%s))\n", o.t, o.min_lift, o.min_lmt);
  f_code->print("%s = %s;\n", val(b, o.out), o.t);
}

void gen_ratio_lim(ust_block* b) {
  const ust_fld& en = fld(b, RL_ENABLE);
  if (!enable_open(b, en)) return;
  const ust_fld& prio = fld(b, RL_LMT_PRIO);
  f_code->print("{\n");
  f_code->print("REAL s_prime=%s,p_prime=%s;\n", rcn(0.0), rcn(0.0));
  if (prio.src || !const_true(prio)) {
    if (prio.src) {
      f_code->print("if(%s == FALSE)\n", prio.value.c_str());
      f_code->print("   {\n");
    }
    speed_priority(b);
    if (prio.src) f_code->print("   }\n");
  }
  if (prio.src || const_true(prio)) {
    if (prio.src) {
      f_code->print("else if(%s == TRUE)\n", prio.value.c_str());
      f_code->print("   {\n");
    }
    pressure_priority(b);
    if (prio.src) f_code->print("   }\n");
  }

  f_code->print("if(REAL_LES(p_prime,%s))\n", rcn(0.0));
  f_code->print("   p_prime = %s;\n", rcn(0.0));
  write_output(b, {"HP", "tr1", RL_K1, RL_K2, RL_K3, "p_prime", RL_K2, RL_K1, RL_S_PID_FDBK, RL_HPMAX_LIFT,
                   RL_HPMAX_LMT, RL_HPMIN_LIFT, RL_HPMIN_LMT, RL_HP_OUT});
  write_output(b, {"LP", "tr2", RL_K4, RL_K5, RL_K6, "s_prime", RL_K4, RL_K5, RL_P_PID_FDBK, RL_LPMAX_LIFT,
                   RL_LPMAX_LMT, RL_LPMIN_LIFT, RL_LPMIN_LMT, RL_LP_OUT});
  f_code->print("}\n");
  enable_close(en);
}

void add_ratio_lim_blocks(fb_table& t) { t["RATIO_LIM"] = gen_ratio_lim; }
