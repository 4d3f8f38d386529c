// The HMI arrays of curve blocks: the readers of a curve's data tables for
// the service tools, the registry of breakpoint tables, the rows of
// ArrayValuesHMI0, and the curve items of the HMI points.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

// Rows of the HMI array table ArrayValuesHMI0 written so far.
extern int num_hmi_blocks;

// One registered breakpoint table.
struct curve_table_reg {
  std::string symbol;  // file text and table name, every '.' as '_'
  std::string item;
  int read_level = 0, write_level = 0;
};
constexpr int max_hmi_curve_tables = 2000;
extern std::vector<curve_table_reg> hmi_curve_tables;

// What a reader hands back to the caller.
struct curve_tables_read {
  std::vector<double> x, y, z;
  int x_index = -1, y_index = -1;  // the earlier table shared, -1 when new
  std::string x_units, y_units, z_units;
  int flags = 0;  // limits the file gave: 1, 2 X min/max; 4, 8 Y; 0x10, 0x20 Z
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
};

// The four readers; each returns num_hmi_blocks after its rows. For the
// adaptive types out.zmin and out.zmax are the caller's.
int hmi_cal_curve2_tables(ust_block* b, curve_tables_read& out, const std::string& x_item, int rd, int wr);
int hmi_a_curve2_tables(ust_block* b, curve_tables_read& out, const std::string& x_item, int rd, int wr);
int hmi_cal_curve3_tables(ust_block* b, curve_tables_read& out, const std::string& x_item, const std::string& y_item,
                          int rd, int wr);
int hmi_a_curve3_tables(ust_block* b, curve_tables_read& out, const std::string& x_item, const std::string& y_item,
                        int rd, int wr);
// The SID items of a curve's X (and Y) inputs; gives back their item names.
void add_curve_input_items(const std::string& base, const std::string& curve_ref, std::string& x_item,
                           std::string& y_item, int rd, int wr);
// The items of an HMI_PT that shows a curve block's HMI_VAL output.
void add_curve_point_items(ust_block* curve, ust_block* hmi, int order, const std::string& item, int read_level,
                           int write_level);
// Forgets the registry and the row count (a fresh run).
void reset_curve_arrays();
