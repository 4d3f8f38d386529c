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
int verify_big_ee(void);
void nv_log_error(void);
void VLOS_SleepSeconds(int s);
extern VLBOOLEAN ApplicationRunning;

/* The real-time clock: reading the chip and the host's time (the chip's
   setters and init_rtc are the platform's, rt/platform.h). */
extern int rtc_defined;
void read_rtc(INTEGER* year, INTEGER* month, INTEGER* day, INTEGER* hour, INTEGER* min, INTEGER* sec,
              struct time_event* tod, INTEGER* fsecs);
void get_time(struct hms* t);
long tontp(struct hms* t);

#endif
