// The CAN devices in the simulation: every value a device exchanges with the
// program becomes a register with its row, in the order in which the
// device's generator took the registers.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/model.h"
#include "simulation/sim_map.h"
#include "simulation/sim_tables.h"

namespace {

// One value a device exchanges: the pin it maps to, the text shown for it, its CAN form, whether
// it is mapped as a boolean, and its scale. map_device passes all of these to sim_map_can_value
// unchanged.
struct device_value {
  const char* pin;
  const char* text;  // nullptr: the pin name
  can_form form;
  // Set true only for the CANopen gas valve's status flags and one servo input. The J1939 valve's
  // status words keep false.
  bool boolean = false;
  can_scale scale = can_scale::none;
};

// A run of values of one form whose texts are their pin names (or given).
void add(std::vector<device_value>& v, can_form form, std::initializer_list<const char*> pins, bool boolean = false,
         can_scale scale = can_scale::none) {
  // Each pin becomes one entry with a null text, so map_device falls back to the pin name. The
  // entries keep the list's order, which is their register order.
  for (const char* p : pins) v.push_back({p, nullptr, form, boolean, scale});
}

using can_form::analog_in;
using can_form::analog_out;
using can_form::int_in;
using can_form::int_out;
using can_form::j1939_in;
using can_form::j1939_out;
using can_form::word_in;
using can_form::word_out;
using can_form::written_word_out;

// A device: its values in register order, the first inputs_count of them
// read by the program; on a CANopen network the outputs lie 0x08000000
// above the inputs' counter range.
struct device_map {
  // Inputs first, then outputs. A value's position in this vector alone decides its register.
  std::vector<device_value> values;
  // Index of the first output. map_device adds the output range at this index only when canopen is
  // set, so for the J1939 valve it has no effect on addresses.
  size_t inputs_count;
  // Decides whether map_device moves the block's address back to the first input and jumps into
  // the output range at the first output.
  bool canopen;
  int registers_below_last;  // how far the generator's last register lies past the first
};

const device_map& kvq_map() {
  // Built once, on the first call, by the lambda, and then kept; later calls return the same
  // table.
  static const device_map m = [] {
    // 2 inputs, 8 reals and 5 words make the 15 inputs; 7 outputs make 22 values, so the last
    // register lies 21 steps past the first.
    device_map d{{}, 15, true, 21};
    auto& v = d.values;
    v.push_back({"POS_FDBK", "Position Feedback", analog_in});
    v.push_back({"STS_BYTE", "Status Byte (TxPDO1)", word_in});
    const char* reals[][2] = {{"IN_VOLT", "Input Voltage"},
                              {"ELEC_TEMP", "Electrical Temperature"},
                              {"EFICIENCY", "Efficiency"},
                              {"ANALOG_DMD", "Analog Demand"},
                              {"CUR_FDBK", "Current Feedback"},
                              {"CUR_FDBK_F", "Current Feedback Filtered"},
                              {"POS_RDBK_1", "Position 1 Feedback"},
                              {"POS_RDBK_2", "Position 2 Feedback"}};
    for (auto& r : reals) v.push_back({r[0], r[1], analog_in});
    const char* words[][2] = {{"STS_ERR1_L", "StErrStatus1 (Low Byte)"},
                              {"STS_ERR1_H", "StErrStatus1 (Hi Byte)"},
                              {"STS_ERR2_L", "StErrStatus2 (Low Byte)"},
                              {"STS_ERR2_H", "StErrStatus2 (Hi Byte)"},
                              {"STS_ERR3_L", "StErrStatus3 (Low Byte)"}};
    for (auto& w : words) v.push_back({w[0], w[1], word_in});
    v.push_back({"DEMAND", "Demand", analog_out});
    v.push_back({"STS_BYTE_OUT", "Status Byte", word_out});
    // The times_100 and per_1000 scales go with the value to sim_map_can_value; the other values
    // keep can_scale::none.
    v.push_back({"TRK_MX_DIF", "Maximum Tracking Difference", analog_out, false, can_scale::times_100});
    v.push_back({"TRK_TIME", "Tracking Time", int_out});
    v.push_back({"DIFF_ER_MD", "Dual Resolver Difference Mode", int_out});
    v.push_back({"RES_MX_DF1", "Dual Resolver Max Diff Alarm", analog_out, false, can_scale::times_100});
    v.push_back({"RES_MX_DF2", "Dual Resolver Max Diff ShutDown", analog_out, false, can_scale::times_100});
    return d;
  }();
  return m;
}

// The servo controller's generator takes 21 input and 11 output registers:
// the outputs end at the calibration command, and the two resolver
// difference limits, which it does not send, have no register.
const device_map& wxj_map() {
  static const device_map m = [] {
    // 3 inputs, 10 reals, 4 ints and 4 status bytes make the 21 inputs; 2 outputs, 7 gains and 2
    // ints make 11 outputs, so 32 values span 31 steps.
    device_map d{{}, 21, true, 31};
    auto& v = d.values;
    v.push_back({"POS_RDBK", "Position Readback", analog_in});
    v.push_back({"CURENT_DMD", "Current Demand", analog_in});
    v.push_back({"STS_BYTE", "Status Byte", word_in});
    const char* reals[][2] = {{"ANALOG_DMD", "Analog Demand"},         {"COPEN_DMD", "CANOpen Demand"},
                              {"POSN_DMD", "Position Demand"},         {"MA_OUT", "MilliAmps Out"},
                              {"POS_RDBK_1", "Position ReadBack #1"},  {"POS_RDBK_2", "Position ReadBack #2"},
                              {"FDBK_V_1A", "Feedback Voltage 1A"},    {"FDBK_V_1B", "Feedback Voltage 1B"},
                              {"FDBK_V_2A", "Feedback Voltage 2A"},    {"FDBK_V_2B", "Feedback Voltage 2B"}};
    for (auto& r : reals) v.push_back({r[0], r[1], analog_in});
    v.push_back({"ACT_OHMS", "Actuator Ohms", int_in});
    v.push_back({"WXJ_CAL_ST", "Calibration Status", int_in});
    v.push_back({"OP_STATUS", "Operational Status", int_in});
    // The only value of this device that is mapped as a boolean.
    v.push_back({"ACTIVE_DMD", "Active Demand", int_in, true});
    const char* bytes[][2] = {{"STS_BYTE_OUT", "Status BYTE 0"},
                              {"STS_BYTE1_OUT", "Status BYTE 1"},
                              {"STS_BYTE2_OUT", "Status BYTE 2"},
                              {"STS_BYTE3_OUT", "Status BYTE 3"}};
    // The four status bytes enter as int inputs. The STS_BYTE_OUT pin also names the word output
    // below, which gets a register of its own.
    for (auto& b : bytes) v.push_back({b[0], b[1], int_in});
    v.push_back({"DEMAND", "Actuator Demand", analog_out});
    v.push_back({"STS_BYTE_OUT", "Status Byte", word_out});
    const char* gains[][2] = {{"KP", "KP Value"},
                              {"KI", "KI Value"},
                              {"NULL_I", "Null Current"},
                              {"NULL_I_OFF", "Null Current Offset"},
                              {"MA_MIN_POS", "MilliAmps at the Min Position"},
                              {"MA_MAX_POS", "MilliAmps at the Max Position"},
                              {"MANUAL_IN", "Manual Input Demand"}};
    for (auto& g : gains) v.push_back({g[0], g[1], analog_out});
    v.push_back({"WXJ_CAL_ST", "Calibration Status Register", int_out});
    v.push_back({"CAL_STAT_R", "Calibration Command", int_out});
    return d;
  }();
  return m;
}

const device_map& zmr_map() {
  static const device_map m = [] {
    // 3 inputs, 7 reals and 11 status words make the 21 inputs, and the outputs count 17. The 38
    // values therefore span 37 steps, so the last value's register lies one step below the address
    // the generator left.
    device_map d{{}, 21, true, 38};
    auto& v = d.values;
    v.push_back({"POS_FDBK", "Position Feedback", analog_in});
    v.push_back({"CUR_FDBK", "Current Feedback", analog_in});
    v.push_back({"STS_BYTE", "Status Byte", word_in});
    const char* reals[][2] = {{"DRVR_TEMP", "Driver Temperature"},   {"INPUT_CUR", "Input Current"},
                              {"INPT1_VOLT", "Input #1 Voltage"},    {"INPT2_VOLT", "Input #2 Voltage"},
                              {"POS_RDBK_1", "Position ReadBack #1"}, {"POS_RDBK_2", "Position ReadBack #2"},
                              {"CUR_FDBK_F", "Current Feadback Filtered"}};
    for (auto& r : reals) v.push_back({r[0], r[1], analog_in});
    const char* words[][2] = {{"STERR0", "Status Word 0"}, {"STERR1", "Status Word 1"}, {"STERR2", "Status Word 2"},
                              {"STERR3", "Status Word 3"}, {"STERR4", "Status Word 4"}, {"STERR5", "Status Word 5"},
                              {"STERR6", "Status Word 6"}, {"STERR7", "Status Word 7"}, {"STERR8", "Status Word 8"},
                              {"STERR9", "Status Word 9"}, {"STERR10", "Status Word 10"}};
    for (auto& w : words) v.push_back({w[0], w[1], word_in});
    v.push_back({"DEMAND", "Demand", analog_out});
    v.push_back({"STS_BYTE_OUT", "Status Byte", word_out});
    const char* limits[][2] = {{"TRK_ALM_LM", "Track Alarm Limit"},
                               {"TRK_SD_LIM", "Track ShutDown Limit"},
                               {"RES_MX_DF1", "Resolver Max Difference #1"},
                               {"RES_MX_DF2", "Resolver Max Difference #2"}};
    for (auto& l : limits) v.push_back({l[0], l[1], analog_out});
    v.push_back({"TRK_ALM_TM", "Track Alarm TM", analog_out, false, can_scale::per_1000});
    v.push_back({"TRK_SD_TM", "Track ShutDown TM", analog_out, false, can_scale::per_1000});
    // The only written_word_out value in these tables.
    v.push_back({"RES_ER_MD", "Resolver Error Mode", written_word_out});
    add(v, analog_out, {"PE_M_ALLIM", "PE_M_SDLIM", "PE_S_ALLIM", "PE_S_SDLIM"});
    // These texts fall back to the pin names, and the four times take per_1000 like the two track
    // times above.
    add(v, analog_out, {"PE_M_ALTM", "PE_M_SDTM", "PE_S_ALTM", "PE_S_SDTM"}, false, can_scale::per_1000);
    return d;
  }();
  return m;
}

const device_map& morvix_map() {
  static const device_map m = [] {
    // 7 analog inputs and 26 status flags make the 33 inputs; with 3 outputs, the 36 values span
    // 35 steps.
    device_map d{{}, 33, true, 35};
    auto& v = d.values;
    v.push_back({"ACTUAL_POS", "Actual Position", analog_in});
    v.push_back({"DES_POS", "Desired Position", analog_in});
    add(v, analog_in, {"ABS_FGP_IN", "DELTA_FGP"});
    v.push_back({"FUEL_TEMP", "Fuel Temperature", analog_in});
    v.push_back({"DES_FLOW", "Desired Flow", analog_in});
    v.push_back({"CALC_FLOW", "Calculated Flow", analog_in});
    // Each status flag is a word input mapped as a boolean.
    add(v, word_in,
        {"STATUS_OK",  "HOLD_POS",   "NO_PRESS",   "NO_FLOW",    "FLOW_LMTD",  "POS_ERR",    "CPUTEMP_HI",
         "CT_SNR_FLT", "GT_SNR_FLT", "DP_SNR_FLT", "GP_SNR_FLT", "CC_SNR_FLT", "PS_SNR_FLT", "AN_DMD_FLT",
         "PWMDMD_FLT", "BATT_LO",    "FGT_LO_ERR", "DP_LO_ERR",  "FGP_LO_ERR", "BATT_HI",    "FGT_HI_ERR",
         "DP_HI_ERR",  "FGP_HI_ERR", "DEMAND_FLT", "MVX_SHUTDN", "MVX_INT_FLT"},
        true);
    v.push_back({"SPEC_GRVTY", "Specific Gravity", analog_out});
    v.push_back({"SPEC_HEATS", "Specific Heat", analog_out});
    v.push_back({"DEMAND", "Demand", analog_out});
    return d;
  }();
  return m;
}

// The J1939 gas valve: all its registers in the input range, the first one
// in the block's address.
const device_map& j1939_morvix_map() {
  static const device_map m = [] {
    // Not CANopen, so registers_below_last is never read and the block's own address is the first
    // register. 4 values, 27 words, 2 more values and FUEL_TEMP make the 34 inputs, followed by 3
    // outputs.
    device_map d{{}, 34, false, 0};
    auto& v = d.values;
    v.push_back({"ACTUAL_POS", "Actual Position", j1939_in});
    v.push_back({"DES_POS", "Desired Position", j1939_in});
    v.push_back({"DES_FLOW", "Desired Flow", j1939_in});
    v.push_back({"CALC_FLOW", "Calculated Flow", j1939_in});
    // The flags of the CANopen valve in another order, plus KEY_STATE, and not mapped as booleans.
    // The order fixes each flag's register.
    add(v, word_in,
        {"NO_PRESS",   "NO_FLOW",    "FLOW_LMTD",  "POS_ERR",    "CPUTEMP_HI", "STATUS_OK",  "HOLD_POS",
         "CT_SNR_FLT", "GT_SNR_FLT", "DP_SNR_FLT", "GP_SNR_FLT", "CC_SNR_FLT", "PS_SNR_FLT", "AN_DMD_FLT",
         "PWMDMD_FLT", "BATT_LO",    "FGT_LO_ERR", "DP_LO_ERR",  "FGP_LO_ERR", "BATT_HI",    "FGT_HI_ERR",
         "DP_HI_ERR",  "FGP_HI_ERR", "DEMAND_FLT", "MVX_SHUTDN", "MVX_INT_FLT", "KEY_STATE"});
    add(v, j1939_in, {"ABS_FGP_IN", "DELTA_FGP"});
    v.push_back({"FUEL_TEMP", "Fuel Temperature", j1939_in});
    v.push_back({"SPEC_GRVTY", "Specific Gravity", j1939_out});
    v.push_back({"SPEC_HEATS", "Specific Heat", j1939_out});
    v.push_back({"FLOW_RATE", "Flow Rate", j1939_out});
    return d;
  }();
  return m;
}

// Distance between a CANopen device's input and output counter ranges.
constexpr uint32_t output_range = 0x08000000;

// Maps each value of d to a register in turn and writes the running address back into the block,
// so after the call sim_addr(b) holds the last value's register. It expects sim_addr(b) still to
// hold the address the generator left.
void map_device(ust_block* b, const device_map& d) {
  // A CANopen device's generator left the address of its last output
  // register; its first input lies that many registers below, in the
  // input range.
  if (d.canopen) set_sim_addr(b, sim_addr(b) - output_range - 16u * static_cast<uint32_t>(d.registers_below_last));
  // A disabled block maps no values but keeps the shifted address.
  if (!sim_block_enabled(b)) return;
  for (size_t i = 0; i < d.values.size(); ++i) {
    // Each register lies 16 past the previous one, and at the first output the step also adds the
    // output range. For kvq, value 15 lands at first + 15*16 + 0x08000000 and value 21 lands back
    // at A; for the J1939 valve the step is always 16.
    if (i > 0) set_sim_addr(b, sim_addr(b) + 16u + (d.canopen && i == d.inputs_count ? output_range : 0u));
    const device_value& v = d.values[i];
    // A null text falls back to the pin name.
    sim_map_can_value(v.form, sim_addr(b), b, v.pin, v.text ? v.text : v.pin, v.boolean, v.scale);
  }
}

}  // namespace

// One entry point per device; each passes its table to map_device.
void sim_map_co_kvq(ust_block* b) { map_device(b, kvq_map()); }
void sim_map_co_wxj(ust_block* b) { map_device(b, wxj_map()); }
void sim_map_co_zmr(ust_block* b) { map_device(b, zmr_map()); }
void sim_map_co_morvix(ust_block* b) { map_device(b, morvix_map()); }
void sim_map_j1939_morvix(ust_block* b) { map_device(b, j1939_morvix_map()); }
