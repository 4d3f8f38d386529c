// The second-order (biquad) filter: low-pass, high-pass, band-pass or
// band-stop. Its coefficients follow FREQ and Q_FACTOR in every cycle.
#include <string>

#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"

namespace {

// Field slots of the block, counted from 1.
enum { S_ENABLE = 1, S_OUT, S_IN, S_TYPE, S_FREQ, S_Q, S_ALPHA, S_BETA, S_LAMBDA, S_MU, S_NU, S_SIGMA, S_GAIN,
       S_PREV_FILT, S_PREV2_FILT, S_PREV_IN, S_PREV2_IN };

enum filter_kind { LOWPASS, HIGHPASS, BANDPASS, BANDSTOP, INVALID };

// The field text is matched with its quotes and case-sensitively, so lowpass without capitals is
// INVALID.
filter_kind kind_of(const std::string& text) {
  if (text == "\"LOWPASS\"") return LOWPASS;
  if (text == "\"HIGHPASS\"") return HIGHPASS;
  if (text == "\"BANDPASS\"") return BANDPASS;
  if (text == "\"BANDSTOP\"") return BANDSTOP;
  return INVALID;
}

const char* rc(double v) { return rclookup(v).c_str(); }

// A connected input that is not tunable is held within [lo, hi] at run
// time, in its producer's storage.
void clamp_input(const ust_fld& f, double hi, double lo) {
  if (!f.src || is_tunable(f)) return;
  const char* v = f.value.c_str();
  const char* hin = rc(hi);
  f_code->print("   if (REAL_GTR(%s,%s) == TRUE)\n", v, hin);
  f_code->print("      %s = %s;\n", v, hin);
  const char* lon = rc(lo);
  f_code->print("   if (REAL_LES(%s,%s) == TRUE)\n", v, lon);
  f_code->print("      %s = %s;\n", v, lon);
}

// The quality factor of a coefficient: a fixed value, or the Q_FACTOR field.
struct quality {
  double fixed;
  const char* field;
  const char* text() const { return field ? field : rc(fixed); }
};

// field = 1 + tr1/q + tr1 tr1
void quad_sum(const char* field, const quality& q) {
  const char* one = rc(1.0);
  f_code->print("   %s=REAL_ADD(%s,REAL_ADD(REAL_DIV(tr1,%s),REAL_MUL(tr1,tr1)));\n", field, one, q.text());
}
// field = tr1 tr1 + (1 - tr1/q); a blank line follows the last coefficient line.
void quad_diff(const char* field, const quality& q, bool blank_after) {
  const char* one = rc(1.0);
  f_code->print("   %s=REAL_ADD(REAL_MUL(tr1,tr1),REAL_SUB(%s,REAL_DIV(tr1,%s)));\n%s", field, one, q.text(),
                blank_after ? "\n" : "");
}
void assign(const char* field, const char* value) { f_code->print("   %s=%s;\n", field, value); }

}  // namespace

void gen_dig_filter(ust_block* b) {
  const ust_fld& en = fld(b, S_ENABLE);
  if (!enable_open(b, en)) return;
  const filter_kind kind = kind_of(fld(b, S_TYPE).value);
  if (kind == INVALID) {
    con("\n\n\n\n\n\n");
    con("ERROR:  The DIG_FILTER block has an invalid FILT_TYPE\n");
    con("        BlockName= -%s-  \n", b->name.c_str());
    con("\n\n\n\n\n\n");
    coder_exit(2);
  }

  // The two input and two output history values start at zero in the init code.
  for (int s : {S_PREV_IN, S_PREV2_IN, S_PREV_FILT, S_PREV2_FILT}) f_init.print("\t\t%s=0;\n", val(b, s));

  // FREQ is held within [0.01, 32] and Q_FACTOR within [0.707, 25].
  clamp_input(fld(b, S_FREQ), 32.0, 0.01);
  clamp_input(fld(b, S_Q), 25.0, 0.707);

  const char* sigma = val(b, S_SIGMA);
  const char* alpha = val(b, S_ALPHA);
  const char* beta = val(b, S_BETA);
  const char* lambda = val(b, S_LAMBDA);
  const char* mu = val(b, S_MU);
  const char* nu = val(b, S_NU);
  const char* gain = val(b, S_GAIN);

  // The sampling frequency of the block's group in Hz.
  const double fs = 1000.0 / (rate_group_table[block_rg(b)].period * base_tick);
  assign(gain, rc(kind == BANDPASS ? 0.1 : 1.0));
  const char* pi = rc(3.14159);
  const char* freq = val(b, S_FREQ);
  // tr1 = pi f / fs; with f=10 and fs=100, tr1 is about 0.314.
  f_code->print("   tr1=REAL_DIV(REAL_MUL(%s,%s),%s);\n", pi, freq, rc(fs));

  // The denominator: Q of 8 for the band-pass filter, else 0.7071.
  const quality q_den{kind == BANDPASS ? 8.0 : 0.7071, nullptr};
  // The denominator is sigma = 1 + tr1/q + tr1², alpha = 2tr1² - 2 and beta = tr1² + 1 - tr1/q.
  quad_sum(sigma, q_den);
  const char* two = rc(2.0);
  f_code->print("   %s=REAL_SUB(REAL_MUL(REAL_MUL(tr1,tr1),%s),%s);\n", alpha, two, two);
  const bool band = kind == BANDPASS || kind == BANDSTOP;
  quad_diff(beta, q_den, !band);

  // The numerator is lambda, mu, nu. Low-pass gives tr1², 2tr1², tr1²; high-pass gives 1, -2, 1.
  // The band filters take mu from alpha, with q fixed at 0.7071 for band-pass and taken from
  // Q_FACTOR for band-stop.
  switch (kind) {
    case LOWPASS:
      f_code->print("   %s=REAL_MUL(tr1,tr1);\n", lambda);
      f_code->print("   %s=REAL_MUL(%s,%s);\n", mu, rc(2.0), lambda);
      assign(nu, lambda);
      break;
    case HIGHPASS:
      assign(lambda, rc(1.0));
      assign(mu, rc(-2.0));
      assign(nu, rc(1.0));
      break;
    default: {
      const quality q_num{0.7071, kind == BANDPASS ? nullptr : val(b, S_Q)};
      quad_sum(lambda, q_num);
      assign(mu, alpha);
      quad_diff(nu, q_num, true);
      break;
    }
  }

  const char* out = val(b, S_OUT);
  const char* prev_filt = val(b, S_PREV_FILT);
  const char* prev2_filt = val(b, S_PREV2_FILT);
  const char* prev_in = val(b, S_PREV_IN);
  const char* prev2_in = val(b, S_PREV2_IN);
  // The output history shifts before out is recomputed, so prev_filt holds the last output and
  // prev2_filt the one before it.
  assign(prev2_filt, prev_filt);
  assign(prev_filt, out);
  // out = ((lambda in + mu x1 + nu x2) gain - (alpha y1 + beta y2)) / sigma.
  f_code->print("   %s=REAL_DIV(REAL_SUB(REAL_MUL(REAL_ADD(REAL_ADD(REAL_MUL(%s,%s),\n", out, lambda, val(b, S_IN));
  f_code->print("   REAL_MUL(%s,%s)),REAL_MUL(%s,%s)),%s),REAL_ADD(REAL_MUL(%s,%s),REAL_MUL(%s,%s))),%s);\n", mu,
                prev_in, nu, prev2_in, gain, alpha, prev_filt, beta, prev2_filt, sigma);
  // The input history shifts only after the new output has used it.
  assign(prev2_in, prev_in);
  assign(prev_in, val(b, S_IN));
  enable_close(en);
}
