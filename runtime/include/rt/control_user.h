/* What the generated code of this family uses from the runtime. */
#ifndef RT_CONTROL_USER_H
#define RT_CONTROL_USER_H

/* The non-volatile logger: the tables of the ZEPH target's NV-log routines
   and the value-by-value routines of the other targets. */
struct KQD_NVLogInit {
  REAL* value;
  int index;
};
struct KQD_NVLogUpdate {
  REAL* value;
  REAL* input;
  int index;
};
void NVLOGEEGet(const struct KQD_NVLogInit* table, INTEGER* count, int n);
void NVLOGEEUpdate(const struct KQD_NVLogUpdate* table, int n);
void NVLOGEEGetCount(const struct KQD_NVLogInit* table, int* count);
extern VLOS_SEMAPHORE ee_update_sem;
#ifndef FAIL
#define FAIL (-1)
#endif
int verify_big_ee(void);
void nv_log_error(void);
void VLOS_SleepSeconds(int s);
extern VLBOOLEAN ApplicationRunning;

/* The real-time clock: the clock chip's routines and the host's time. */
extern int rtc_defined;
void init_rtc(void);
void read_rtc(INTEGER* year, INTEGER* month, INTEGER* day, INTEGER* hour, INTEGER* min, INTEGER* sec,
              struct time_event* tod, INTEGER* fsecs);
void set_years(INTEGER* year);
void set_months(INTEGER* month, INTEGER* day, INTEGER* year);
void set_days(INTEGER* day, INTEGER* month, INTEGER* year);
void set_dow(INTEGER* dow);
void set_hours(INTEGER* hour);
void set_minutes(INTEGER* min);
void set_seconds(INTEGER* sec);
void get_time(struct hms* t);
long tontp(struct hms* t);

#endif
