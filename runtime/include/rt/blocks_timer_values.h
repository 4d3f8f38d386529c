/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_TIMER_VALUES_H
#define RT_BLOCKS_TIMER_VALUES_H

#ifndef REAL_TRUNC
#define REAL_TRUNC(r) ((INTEGER)(r))
#endif

/* Greater-than test on two time values. */
int TIMER_GTR(struct time_event a, struct time_event b);

/* A count of seconds as calendar fields. */
struct hms {
  int year;
  int month;
  int day;
  int hour;
  int min;
  int sec;
  int DayOfWeek;
  int usec;
};
void tohms(long seconds, struct hms* fields);

#endif
