// The simulation files and pieces opened on files of a temporary folder, for
// in-process tests of the writers.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "gen_fixture.h"
#include "simulation/sim_files.h"

class sim_fixture : public gen_fixture {
 public:
  sim_fixture() {
    simulate_mode = true;
    for (auto& [f, name] : handles()) f->open((dir_.path() / name).string(), "w+");
  }
  ~sim_fixture() {
    for (auto& [f, name] : handles()) f->close();
  }
  // What has been written so far into a simulation file or piece.
  std::string sim(const std::string& name) {
    for (auto& [f, n] : handles())
      if (n == name) {
        f->flush();
        return e2e::read_file(f->path());
      }
    ADD_FAILURE() << "no simulation handle " << name;
    return "";
  }

 private:
  static std::vector<std::pair<out_file*, std::string>> handles() {
    return {{&f_sim_cpp, "tmp_sim.cpp"}, {&f_copy, "tmp_copy.cpp"}, {&f_sim_h, "tmp_sim.h"}, {&f_itab, "tmp_itab.txt"},
            {&f_otab, "tmp_otab.txt"},   {&f_sim1, "f_sim1"},         {&f_sim2, "f_sim2"},     {&f_simR, "f_simR"},
            {&f_simT, "f_simT"},         {&f_simH1, "f_simH1"},       {&f_simH2, "f_simH2"},   {&f_simC1, "f_simC1"},
            {&f_simC2, "f_simC2"},       {&f_simC3, "f_simC3"},       {&f_simC4, "f_simC4"}};
  }
  e2e::workdir dir_;
};
