/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_LATCH_AE_H
#define RT_BLOCKS_LATCH_AE_H

/* One event of a LATCH_AE block's description table. */
struct latchAE {
  VLBOOLEAN *in;
  VLBOOLEAN *inAlarm;
  VLBOOLEAN *selOutput;
  INTEGER *alarmNum;
  struct time_event *alarmTime;
  struct time_event *useTime;
  const char *description;
};

void zero_mem(char *strt, int size);

#endif
