// The tune and calibration index lists, the sample-tune list and the
// service tables written after the debug tables.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"
#include "service/service.h"

// The index of a tunable's value text in one of the five lists; a text not
// yet listed is appended with the next index. tune_fields are the tune
// block's records (LO_LIM first, HI_LIM second).
int get_an_tune_index(std::vector<ust_fld>& tune_fields, const std::string& name);
int get_int_tune_index(std::vector<ust_fld>& tune_fields, const std::string& name);
int get_tmr_tune_index(std::vector<ust_fld>& tune_fields, const std::string& name);
int get_an_cal_index(std::vector<ust_fld>& tune_fields, const std::string& name);
int get_int_cal_index(std::vector<ust_fld>& tune_fields, const std::string& name);
// Empties the five lists (start of code generation).
void reset_tune_lists();

// The SAMP_TUNE blocks whose tuned value has a tune entry.
void add_samp_tune_list(ust_block* b, char letter, char kind, int index);
void reset_samp_tune_list();
// Writes _samp_tunes into tmp_serv.c and num_samp_tunes; returns the rows.
int write_samp_tune_table();

