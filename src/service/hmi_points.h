// The HMI point list (HMI_PT and HMI_ENUM blocks), its sort and checks, the
// aliases that HMI blocks and quick headers give to values, and the rows of
// the security table.
#pragma once
#include <string>
#include <vector>

#include "core/model.h"

struct hmi_point {
  std::string item;       // the reference of the value shown: block.field
  std::string hmi_block;  // the name of the HMI block that shows it
  int order = 0;          // 0: none
  // Resolved when the point is listed: the value shown (null when VAR is
  // not connected) and the HMI block.
  ust_fld* field = nullptr;
  ust_block* block = nullptr;
};
constexpr int max_hmi_points = 100000;
extern std::vector<hmi_point> hmi_point_list;
// Some point was stored with an order.
extern bool hmi_points_ordered;

void add_hmi_val_point(const std::string& type, ust_block* b, void* arg);
void add_hmi_point(const std::string& type, ust_block* b, void* arg);
// The HMI_PT_DB, HMI_ENUM_DB and HMI_BITFIELD blocks add nothing.
void ignore_hmi_block(const std::string& type, ust_block* b, void* arg);
void sort_hmi_points_by_name(int start);
void sort_hmi_points_by_order();
void note_hmi_alias(ust_fld* f, ust_block* b);
void gen_password_row(const std::string& type, ust_block* b, void* arg);
// The repeat-group records of a block's first repeat group (none: null).
std::vector<ust_fld>* repeat_records(ust_block* b);
// A field of the block's own records by name (no repeat members).
ust_fld* own_field(ust_block* b, std::string_view name);
// A setting's value cut toward zero; -1 for an empty text.
int level_setting(ust_block* b, const char* name);
void reset_hmi_points();
