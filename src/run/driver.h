// The coder's main pass.
#pragma once

// Runs one whole pass; returns the exit code of the run.
int coder_main(int argc, char** argv);
// Resets every run-wide state so that another run can start in-process.
void reset_run();
