// The real-time clock RTC: the date and time of the controller's clock as
// outputs, setting the clock part by part or as a whole, the clock fault, and
// on the ZEPH target daylight-saving time. The generic target works on the
// clock chip through the runtime's clock routines; on the ZEPH target the
// clock driver is created at start-up and the free-running thread reads and
// sets the clock; the simulation build reads the host's time.
#include <cstdlib>
#include <string>

#include "control/control.h"
#include "control/control_blocks.h"
#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/platform.h"

namespace {

// Field slots of the block, numbered from 1 in its field order, as fld and val take them. Each
// SET, TEMP and IN triple belongs to one clock part. The DST slots are read only by
// daylight_saving.
enum {
  S_ENABLE = 1, S_YEARS, S_MONTHS, S_DAYS, S_DAYOFWEEK, S_TOD, S_HOURS, S_MINUTES, S_SECONDS, S_F_SECS, S_RST,
  S_FAULT, S_RST_TEMP, S_A_UPDATE, S_TIME_ZONE,
  S_SET_YEAR, S_YEAR_TEMP, S_YEAR_IN, S_SET_MONTH, S_MON_TEMP, S_MONTH_IN, S_SET_DAY, S_DAY_TEMP, S_DAY_IN,
  S_SET_DOW, S_DOW_TEMP, S_DOW_IN, S_SET_HOUR, S_HOUR_TEMP, S_HOUR_IN, S_SET_MIN, S_MIN_TEMP, S_MIN_IN,
  S_SET_SEC, S_SEC_TEMP, S_SEC_IN,
  S_DST_SMONTH, S_DST_SWEEK, S_DST_SDAY, S_DST_SHOUR, S_DST_EMONTH, S_DST_EWEEK, S_DST_EDAY, S_DST_EHOUR,
  S_DST_HOURS, S_DST_MODE, S_DST_ACTIVE
};

// The addresses the clock setters take: an input read from storage, or for a
// constant a variable of the block holding it ("<cname>_<field>").
struct set_inputs {
  // Each member is an address text, and every setter call writes it with a leading '&'.
  std::string year, month, day, dow, hour, min, sec;
};

// The slot's address text at INTEGER type, from addressable on the slot's field.
std::string settable(ust_block* b, int slot) { return addressable(b, fld(b, slot), "INTEGER"); }

// One setter call per part, in the order year, month, day, day of week,
// hour, minute, second; the seven set calls or one of them.
enum part { P_YEAR, P_MONTH, P_DAY, P_DOW, P_HOUR, P_MIN, P_SEC };

// Writes one setter line at the given indent. The month setter also passes day and year, and the
// day setter also passes month and year.
void set_call(out_file& f, const char* indent, part p, const set_inputs& in) {
  const char* y = in.year.c_str();
  const char* m = in.month.c_str();
  const char* d = in.day.c_str();
  switch (p) {
    case P_YEAR: f.print("%sset_years(&%s);\n", indent, y); break;
    case P_MONTH: f.print("%sset_months(&%s,&%s,&%s);\n", indent, m, d, y); break;
    case P_DAY: f.print("%sset_days(&%s,&%s,&%s);\n", indent, d, m, y); break;
    case P_DOW: f.print("%sset_dow(&%s);\n", indent, in.dow.c_str()); break;
    case P_HOUR: f.print("%sset_hours(&%s);\n", indent, in.hour.c_str()); break;
    case P_MIN: f.print("%sset_minutes(&%s);\n", indent, in.min.c_str()); break;
    case P_SEC: f.print("%sset_seconds(&%s);\n", indent, in.sec.c_str()); break;
  }
}

// Writes all seven setters in part order. Start-up and the reset section both use it.
void all_set_calls(out_file& f, const char* indent, const set_inputs& in) {
  for (part p : {P_YEAR, P_MONTH, P_DAY, P_DOW, P_HOUR, P_MIN, P_SEC}) set_call(f, indent, p, in);
}

// Generated start-up code runs only when the status bit tested with mask 0x40 is set. It calls
// init_rtc, then sleeps 100 ms while the bit stays set. i runs from 0 to 30 with one sleep each,
// so the wait gives up after 31 sleeps, about 3.1 s. The clock is then set from the inputs whether
// or not the bit cleared.
void generic_startup(const set_inputs& in) {
  f_init.print("   if ((*(unsigned char *)0xe0180003 & 0x40) == 0x40)\n");
  f_init.print("      {\n");
  f_init.print("      init_rtc();\n\n");
  f_init.print("      for (i=0;((*(unsigned char *)0xe0180003)&0x40) == 0x40; i++)\n");
  f_init.print("         {\n");
  f_init.print("         if (i > 30)\n");
  f_init.print("            break;\n");
  f_init.print("         VLOS_SleepMillisec(100);\n");
  f_init.print("         }\n");
  all_set_calls(f_init, "      ", in);
  f_init.print("      }\n");
}

// Generated per-cycle code reads the clock into the outputs. ti1 holds the fractional seconds from
// before the read, so FAULT is TRUE when they did not change since the previous cycle.
void generic_cycle(ust_block* b, const set_inputs& in) {
  out_file& o = *f_code;
  const char* fsecs = val(b, S_F_SECS);
  o.print("ti1 = %s;\n", fsecs);
  o.print("read_rtc(&%s, &%s, &%s, &%s, &%s, &%s, &%s, &%s);\n", val(b, S_YEARS), val(b, S_MONTHS), val(b, S_DAYS),
          val(b, S_HOURS), val(b, S_MINUTES), val(b, S_SECONDS), val(b, S_TOD), fsecs);
  o.print("if(%s == ti1)\n", fsecs);
  o.print("   %s = TRUE;\n", val(b, S_FAULT));
  o.print("else\n");
  o.print("   %s = FALSE;\n", val(b, S_FAULT));

  // The set sections: the TEMP field arms while its SET input is false.
  const struct {
    int set, temp;
    part p;
  } sections[] = {{S_SET_YEAR, S_YEAR_TEMP, P_YEAR}, {S_SET_MONTH, S_MON_TEMP, P_MONTH}, {S_SET_DAY, S_DAY_TEMP, P_DAY},
                  {S_SET_DOW, S_DOW_TEMP, P_DOW},    {S_SET_HOUR, S_HOUR_TEMP, P_HOUR},  {S_SET_MIN, S_MIN_TEMP, P_MIN},
                  {S_SET_SEC, S_SEC_TEMP, P_SEC}};
  // Each section sets its part once per rising edge of SET. TEMP is held TRUE while SET is false.
  // The first cycle with SET true calls the setter and clears TEMP, so a SET held true makes no
  // further calls.
  for (const auto& s : sections) {
    const char* temp = val(b, s.temp);
    o.print("   if (%s)\n", val(b, s.set));
    o.print("      {\n");
    o.print("      if (%s)\n", temp);
    o.print("         {\n");
    o.print("         %s = FALSE;\n", temp);
    set_call(o, "         ", s.p, in);
    o.print("         }\n");
    o.print("      }\n");
    o.print("   else\n");
    o.print("      %s = TRUE;\n", temp);
  }

  // The reset section: disarmed only once the chip reports ready.
  const char* rst_temp = val(b, S_RST_TEMP);
  // This works like the set sections, but TEMP is cleared and the clock rewritten only once
  // init_rtc leaves the 0x40 bit clear. Until then each cycle with RST true calls init_rtc again.
  o.print("   if (%s)\n", val(b, S_RST));
  o.print("      {\n");
  o.print("      if (%s)\n", rst_temp);
  o.print("         {\n");
  o.print("         init_rtc();\n");
  o.print("         if((*(unsigned char*)0xe0180003 & 0x40)!=0x40)\n");
  o.print("            {\n");
  o.print("            %s = FALSE;\n", rst_temp);
  all_set_calls(o, "            ", in);
  o.print("            }\n");
  o.print("         }\n");
  o.print("      }\n");
  o.print("   else\n");
  o.print("      {\n");
  o.print("      %s = TRUE;\n", rst_temp);
  o.print("      }\n");
}

// Defines the per-block Forgive, LastMs and hms time variables with their extern declarations.
// Each cycle it reads the host time into the outputs. F_SECS gets milliseconds as usec / 1000. TOD
// gets whole seconds from tontp and the microseconds in Usec.
void simulation_variant(ust_block* b) {
  const char* c = b->cname.c_str();
  f_rt_v.print("int %s_Forgive,%s_LastMs;\n", c, c);
  f_hdr.print("extern int %s_Forgive,%s_LastMs;\n", c, c);
  f_rt_v.print("struct hms %s_time;\n", c);
  f_hdr.print("extern struct hms %s_time;\n", c);
  out_file& o = *f_code;
  o.print("   ti1 = %s;\n", val(b, S_F_SECS));
  o.print("   get_time(&%s_time);\n", c);
  o.print("   %s = %s_time.year;\n", val(b, S_YEARS), c);
  o.print("   %s = %s_time.month;\n", val(b, S_MONTHS), c);
  o.print("   %s = %s_time.day;\n", val(b, S_DAYS), c);
  o.print("   %s = %s_time.DayOfWeek;\n", val(b, S_DAYOFWEEK), c);
  o.print("   %s = %s_time.hour;\n", val(b, S_HOURS), c);
  o.print("   %s = %s_time.min;\n", val(b, S_MINUTES), c);
  o.print("   %s = %s_time.sec;\n", val(b, S_SECONDS), c);
  o.print("   %s = %s_time.usec / 1000;\n", val(b, S_F_SECS), c);
  o.print("   %s.sec = tontp(&%s_time);\n", val(b, S_TOD), c);
  o.print("   %s.Usec = %s_time.usec;\n", val(b, S_TOD), c);
}

// rtc_defined is set at start-up on every hardware target. The setter inputs, the start-up wait
// and the per-cycle code are written only when pf_zeph is zero. init_blk_call is counted either
// way.
void hardware_variant(ust_block* b) {
  f_init.print("   rtc_defined = TRUE;\n");
  const bool generic = !pf_zeph;
  set_inputs in;
  if (generic) {
    in = {settable(b, S_YEAR_IN), settable(b, S_MONTH_IN), settable(b, S_DAY_IN), settable(b, S_DOW_IN),
          settable(b, S_HOUR_IN), settable(b, S_MIN_IN),   settable(b, S_SEC_IN)};
    generic_startup(in);
  }
  ++init_blk_call;
  if (generic) generic_cycle(b, in);
}

// Writes nothing when DST_MODE is unlinked and its constant reads as 0 through atoi.
void daylight_saving(ust_block* b) {
  const ust_fld& mode = fld(b, S_DST_MODE);
  if (!mode.src && std::atoi(mode.value.c_str()) == 0) return;
  f_hdr.print("/* dst settings */\n");
  f_hdr.print("extern uint8 dst_start_month;\n");
  f_hdr.print("extern int8 dst_start_week;\n");
  f_hdr.print("extern uint8 dst_start_day;\n");
  f_hdr.print("extern uint8 dst_start_hour;\n");
  f_hdr.print("extern uint8 dst_end_month;\n");
  f_hdr.print("extern int8 dst_end_week;\n");
  f_hdr.print("extern uint8 dst_end_day;\n");
  f_hdr.print("extern uint8 dst_end_hour;\n");
  f_hdr.print("extern uint8 dst_mode;\n");
  f_hdr.print("extern uint8 dst_hours;\n\n");
  f_hdr.print("extern uint8 dst_is_active;\n");
  f_hdr.print("extern uint8 current_year;\n");
  f_hdr.print("extern uint8 current_month;\n");
  f_hdr.print("extern uint8 current_day;\n");
  f_hdr.print("extern uint8 current_hour;\n");
  const struct {
    int slot;
    const char* name;
  } settings[] = {{S_DST_SMONTH, "dst_start_month"}, {S_DST_SWEEK, "dst_start_week"}, {S_DST_SDAY, "dst_start_day"},
                  {S_DST_SHOUR, "dst_start_hour"},   {S_DST_EMONTH, "dst_end_month"},  {S_DST_EWEEK, "dst_end_week"},
                  {S_DST_EDAY, "dst_end_day"},       {S_DST_EHOUR, "dst_end_hour"},    {S_DST_HOURS, "dst_hours"}};
  // A linked setting is copied every cycle in the code file; a constant one is copied once at
  // start-up.
  for (const auto& s : settings) {
    const ust_fld& f = fld(b, s.slot);
    (f.src ? *f_code : f_init).print("   %s = %s;\n", s.name, f.value.c_str());
  }
  // The mode is assigned every cycle whether linked or constant, and the DST_ACTIVE output follows
  // dst_is_active.
  f_code->print("   dst_mode = %s;\n", mode.value.c_str());
  f_code->print("   %s = dst_is_active;\n", val(b, S_DST_ACTIVE));
}

}  // namespace

void gen_rtc(ust_block* b) {
  const bool zeph = zeph_target();
  // The driver creation is written before the enable check, so it is emitted even when enable_open
  // returns false.
  if (zeph) {
    f_init.print("      {\n");
    f_init.print("         extern void IIC1_IICSingleMaster_Create(void);\n");
    f_init.print("         extern void MyRTC_Create(void);\n");
    f_init.print("         IIC1_IICSingleMaster_Create();\n");
    f_init.print("         MyRTC_Create();\n");
    f_init.print("      }\n");
  }
  const ust_fld& en = fld(b, S_ENABLE);
  if (!enable_open(b, en)) return;
  if (simulate_mode)
    simulation_variant(b);
  else
    hardware_variant(b);
  // Daylight saving follows the zeph_target() test, not pf_zeph. It is written inside the enable
  // block after either variant.
  if (zeph) daylight_saving(b);
  enable_close(en);
}
