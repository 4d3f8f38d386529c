// The cubic spline SPLINE_3: coefficient arrays, the per-cycle segment search
// and evaluation, start-up calls of the runtime's spline routines and a tune
// case that recomputes the coefficients when a point or Q changes.
#include <string>
#include <vector>

#include "control/control.h"
#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/rc.h"

namespace {

enum { S_OUT = 1, S_SLOPE, S_ENABLE, S_X, S_Q, S_X_INDX, S_P, S_INDX, S_TUNE, S_RPT };
// Each point holds six records in the repeat group, in this order, so record r of point k sits at
// sub index (k-1)*6+r.
enum { P_X, P_Y, P_M, P_A, P_B, P_C, PER_POINT };

// Names of the five per-block arrays, in the same order as recs in coefficient_calls. M has no
// array.
const char* const arrays[] = {"x", "y", "a", "b", "c"};

// The point records of point k (from 1); the calls take the addresses of
// X_, Y_ (the texts of `addressable`) and of the other records.
struct points {
  ust_fld& group;
  // The X and Y address texts of point k, at index k-1. gen_spline_3 fills them before any call is
  // written.
  std::vector<std::string> x, y;
  // For example, point 2's Y record is at index (2-1)*6+1 = 7. at() throws for a point past the
  // group.
  const char* v(int k, int rec) const { return group.sub.at(static_cast<size_t>((k - 1) * PER_POINT + rec)).value.c_str(); }
  const ust_fld& f(int k, int rec) const { return group.sub.at(static_cast<size_t>((k - 1) * PER_POINT + rec)); }
  // X and Y give their address texts; M, A, B and C give the record's stored value.
  const char* a(int k, int rec) const {
    if (rec == P_X) return x.at(static_cast<size_t>(k - 1)).c_str();
    if (rec == P_Y) return y.at(static_cast<size_t>(k - 1)).c_str();
    return v(k, rec);
  }
};

// One runtime call: the head with the first address, continuation lines with
// the others, the last one closed with ",0);".
void call(out_file& f, const std::string& head, const std::string& cont, const std::vector<const char*>& args) {
  // With head "   f" and args {a,b,c} this writes "   f(&a,", then "&b," and "&c,0);", each after
  // cont.
  f.print("%s(&%s,\n", head.c_str(), args[0]);
  for (size_t i = 1; i < args.size(); ++i)
    f.print("%s&%s%s\n", cont.c_str(), args[i], i + 1 < args.size() ? "," : ",0);");
}

// The start-up calls (indent "   ") or their copy in the tune case ("     ").
void coefficient_calls(out_file& f, ust_block* b, const points& p, const char* q, int n, bool tune) {
  const std::string in = tune ? "     " : "   ";
  // The padding spans the indent, the name and the '(' so continuation lines line up under the
  // first argument. At start-up that is 3+14+1 = 18 spaces for tune_spline_fm.
  auto pad = [&](const char* name, int extra) { return std::string(in.size() + std::string(name).size() + extra, ' '); };
  // The start-up calls after the first are set apart by a blank line.
  auto head = [&](const char* name, bool blank) { return (blank && !tune ? "\n" : "") + in + name; };
  // tune_spline_lm, _im and _gl have the same 14-letter length as _fm, so they share its padding.
  const std::string fm_cont = pad("tune_spline_fm", 1);
  // The first point's call takes point 1 with points 2 and 3 and Q. The last point's call mirrors
  // it with points n, n-1 and n-2.
  call(f, head("tune_spline_fm", false), fm_cont,
       {p.a(1, P_X), p.a(1, P_Y), p.a(1, P_M), p.a(2, P_X), p.a(2, P_Y), p.a(3, P_X), p.a(3, P_Y), q});
  // Start-up counts one init_blk_call for fm, one per im and one per g: 1+(n-2)+(n-1) = 2n-2,
  // which is 6 for n = 4. lm and gl are not counted, and the tune copy counts none.
  if (!tune) ++init_blk_call;
  call(f, head("tune_spline_lm", true), fm_cont,
       {p.a(n, P_X), p.a(n, P_Y), p.a(n, P_M), p.a(n - 1, P_X), p.a(n - 1, P_Y), p.a(n - 2, P_X), p.a(n - 2, P_Y), q});
  // Each interior point k from 2 to n-1 is sent with its neighbours k-1 and k+1.
  for (int k = 2; k <= n - 1; ++k) {
    call(f, head("tune_spline_im", true), fm_cont,
         {p.a(k, P_X), p.a(k, P_Y), p.a(k, P_M), p.a(k - 1, P_X), p.a(k - 1, P_Y), p.a(k + 1, P_X), p.a(k + 1, P_Y), q});
    if (!tune) ++init_blk_call;
  }
  const std::string g_cont = pad("tune_spline_g", 1);
  // One tune_spline_g per segment from point k to k+1, with that segment's A, B and C records.
  for (int k = 1; k <= n - 1; ++k) {
    call(f, head("tune_spline_g", true), g_cont,
         {p.a(k, P_X), p.a(k, P_Y), p.a(k, P_M), p.a(k, P_A), p.a(k, P_B), p.a(k, P_C), p.a(k + 1, P_X),
          p.a(k + 1, P_Y), p.a(k + 1, P_M)});
    if (!tune) ++init_blk_call;
  }
  // Passes segment n-1's A, B and C with point n's A, B and C.
  call(f, head("tune_spline_gl", true), fm_cont,
       {p.a(n - 1, P_A), p.a(n - 1, P_B), p.a(n - 1, P_C), p.a(n, P_A), p.a(n, P_B), p.a(n, P_C)});
  const char* c = b->cname.c_str();
  const int recs[] = {P_X, P_Y, P_A, P_B, P_C};
  // Copies the X, Y, A, B and C values of point k into index k-1. These are the stored values from
  // v, not the address texts.
  for (int k = 1; k <= n; ++k)
    for (int a = 0; a < 5; ++a) f.print("%s%s_%s_array[%d] = %s;\n", in.c_str(), c, arrays[a], k - 1, p.v(k, recs[a]));
}

}  // namespace

void gen_spline_3(ust_block* b) {
  const ust_fld& en = fld(b, S_ENABLE);
  points p{fld(b, S_RPT), {}, {}};
  // n is the number of points, counted as group entries in sixes.
  const int n = instances(p.group, PER_POINT);
  // The start-up calls name points 1 to 3 and N-2 to N.
  if (n < 3) {
    con("ERROR:  SPLINE_3 block %s needs at least 3 points.\n", b->name.c_str());
    coder_exit(2);
  }
  if (!enable_open(b, en)) return;
  const char* c = b->cname.c_str();
  // The X and Y address texts are built before any call is written, since points::a reads them.
  for (int k = 1; k <= n; ++k) {
    p.x.push_back(addressable(b, p.f(k, P_X), "REAL"));
    p.y.push_back(addressable(b, p.f(k, P_Y), "REAL"));
  }
  const std::string q = addressable(b, fld(b, S_Q), "REAL");
  for (const char* a : arrays) {
    f_hdr.print("extern REAL %s_%s_array[];\n", c, a);
    f_ram.print("REAL %s_%s_array[%d];\n", c, a, n);
  }

  out_file& o = *f_code;
  const char* x = val(b, S_X);
  const char* out = val(b, S_OUT);
  const char* xi = val(b, S_X_INDX);
  const char* pp = val(b, S_P);
  const char* ix = val(b, S_INDX);
  // Below the first X the output is the first Y, and above the last X it is the last Y. SLOPE and
  // X_INDX keep their old values in both cases.
  o.print("if (REAL_LEQ(%s, %s_x_array[0]))\n", x, c);
  o.print("   %s = %s_y_array[0];\n", out, c);
  o.print("else if (REAL_GEQ(%s, %s_x_array[%d]))\n", x, c, n - 1);
  o.print("   %s = %s_y_array[%d];\n", out, c, n - 1);
  o.print("else\n");
  o.print("   {\n");
  // The search starts at X_INDX from the last cycle. If x[X_INDX] <= X it goes up, taking the
  // first ti1 with x[ti1] >= X, and INDX = ti1-1. Otherwise it goes down, taking the first x[ti1]
  // <= X, and INDX = ti1. Example: x = {0,1,2,3}, X_INDX = 1 and X = 2.5 stop at ti1 = 3, so INDX
  // = 2.
  o.print("   if (REAL_LEQ(%s_x_array[%s], %s))\n", c, xi, x);
  o.print("       {\n");
  o.print("       for(ti1=%s; ti1<=%d; ti1++)\n", xi, n - 1);
  o.print("          {\n");
  o.print("          if (REAL_GEQ(%s_x_array[ti1],%s))\n", c, x);
  o.print("             {\n");
  o.print("             %s = ti1 - 1;\n", ix);
  o.print("             break;\n");
  o.print("             }\n");
  o.print("          }\n");
  o.print("       }\n");
  o.print("   else\n");
  o.print("       {\n");
  o.print("       for(ti1=%s; ti1>=0; ti1--)\n", xi);
  o.print("          {\n");
  o.print("          if (REAL_LEQ(%s_x_array[ti1], %s))\n", c, x);
  o.print("             {\n");
  o.print("             %s = ti1;\n", ix);
  o.print("             break;\n");
  o.print("             }\n");
  o.print("          }\n");
  o.print("       }\n");
  // P is X's fraction of the segment; in the example (2.5-2)/(3-2) = 0.5.
  o.print("   %s = REAL_DIV(REAL_SUB(%s, %s_x_array[%s]),\n", pp, x, c, ix);
  o.print("        REAL_SUB(%s_x_array[%s+1], %s_x_array[%s]));\n", c, ix, c, ix);
  o.print("   %s = %s;\n", xi, ix);
  // The output is y + P*(a + P*(b + P*c)), the segment's cubic in Horner form.
  o.print("   %s = REAL_ADD(%s_y_array[%s],\n", out, c, ix);
  o.print("        REAL_MUL(%s,\n", pp);
  o.print("        REAL_ADD(%s_a_array[%s],\n", c, ix);
  o.print("        REAL_MUL(%s,\n", pp);
  o.print("        REAL_ADD(%s_b_array[%s],\n", c, ix);
  o.print("        REAL_MUL(%s,%s_c_array[%s]))))));\n", pp, c, ix);
  // The slope is the cubic's derivative in P, a + 2bP + 3cP², divided by the segment width to give
  // it per unit of X.
  o.print("   %s = REAL_DIV(\n", val(b, S_SLOPE));
  o.print("        REAL_ADD(%s_a_array[%s],\n", c, ix);
  o.print("        REAL_MUL(%s,\n", pp);
  o.print("        REAL_ADD(\n");
  o.print("        REAL_MUL(%s,%s_b_array[%s]),\n", rclookup(2.0).c_str(), c, ix);
  o.print("        REAL_MUL(%s,\n", pp);
  o.print("        REAL_MUL(%s,%s_c_array[%s]))))),\n", rclookup(3.0).c_str(), c, ix);
  o.print("        REAL_SUB(%s_x_array[%s+1], %s_x_array[%s]));\n", c, ix, c, ix);
  o.print("   }\n");

  coefficient_calls(f_init, b, p, q.c_str(), n, false);
  const char* tune = val(b, S_TUNE);
  // Start-up begins the search at index 1 and clears the tune flag.
  f_init.print("   %s = 1;\n", xi);
  f_init.print("   %s = FALSE;\n", tune);

  // One tunable field makes the X and Y addresses of every point, and Q's address, raise the tune
  // flag.
  bool tunable = is_tunable(fld(b, S_Q));
  for (int k = 1; k <= n; ++k) tunable = tunable || is_tunable(p.f(k, P_X)) || is_tunable(p.f(k, P_Y));
  if (tunable) {
    for (int k = 1; k <= n; ++k)
      for (int r : {P_X, P_Y}) f_serv.print("   if(tune_addr == (ADDRESS) & %s) %s = TRUE;\n", p.a(k, r), tune);
    f_serv.print("   if(tune_addr == (ADDRESS) & %s) %s = TRUE;\n", q.c_str(), tune);
    f_serv.print("   if(%s)\n", tune);
    f_serv.print("     {\n");
    // The service code reruns the coefficient calls and array copies once per raised flag, then
    // clears the flag.
    coefficient_calls(f_serv, b, p, q.c_str(), n, true);
    f_serv.print("     %s = FALSE;\n", tune);
    f_serv.print("     }\n");
  }
  enable_close(en);
}
