// The generated LAG_2 code, compiled and run on the host: its response to
// a unit step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "dynamics_fixture.h"

namespace {

// Runs the per-cycle code of one LAG_2 block (input mr_r[7] held at 1.0,
// time constant mr_r[8]) for a number of cycles and returns the output
// after each cycle.
std::vector<double> step_response(double tau, const char* rate, int cycles) {
  dynfx::run_switches sw;
  gen_fixture g;
  ust_block* b =
      dynfx::read_block(g, dynfx::block("LAG_2", "L1", 7, {std::string("\"") + rate + "\"", "TRUE", "", ""}), "L1");
  dynfx::producers p;
  p.link(fld(b, 4), "mr_r[8]");
  p.link(fld(b, 5), "mr_r[7]");
  gen_lag_2(b);

  char setup[100];
  std::snprintf(setup, sizeof setup, "    mr_r[8] = %.17g;\n    mr_r[7] = 1.0;", tau);
  return dynfx::host_run(g, setup, "mr_r[100]", cycles);
}

}  // namespace

TEST(Lag2Behaviour, UnitStepRisesToSixtyThreePercentInOneTimeConstantAndSettles) {
  // 10 ms group, time constant 0.5 s: one time constant is 50 cycles.
  const std::vector<double> y = step_response(0.5, "10", 1000);
  ASSERT_EQ(y.size(), 1000u);
  for (size_t k = 1; k < y.size(); ++k) ASSERT_GE(y[k], y[k - 1]) << k;
  EXPECT_GT(y[0], 0.0);
  EXPECT_NEAR(y[49], 1.0 - std::exp(-1.0), 0.02);
  EXPECT_NEAR(y.back(), 1.0, 1e-6);
  for (double v : y) EXPECT_LE(v, 1.0 + 1e-9);
}

TEST(Lag2Behaviour, ZeroTimeConstantRunsWithTheLowerLimit) {
  // Time constant 2 dt / 3.14: the first cycle gives dt / (dt + 4 dt / 3.14).
  const std::vector<double> y = step_response(0.0, "10", 200);
  ASSERT_EQ(y.size(), 200u);
  EXPECT_NEAR(y[0], 1.0 / (1.0 + 4.0 / 3.14), 1e-9);
  EXPECT_NEAR(y.back(), 1.0, 1e-9);
}
