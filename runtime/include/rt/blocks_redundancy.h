/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_REDUNDANCY_H
#define RT_BLOCKS_REDUNDANCY_H

/* Three redundant readings, each with its own disable flag and hardware-fault flag. The results go
   out through the pointer members. */
struct a_3_rm {
  REAL value1, value2, value3;
  VLBOOLEAN disable1, disable2, disable3, hw_flt_1, hw_flt_2, hw_flt_3;
  REAL maxdiff_sp, alm_dly;
  INTEGER allgood_eq, maxdiff2eq, maxdiff3eq, twogood_eq;
  REAL allfail_eq;
  VLBOOLEAN reset;
  REAL ts;
  REAL *output, *dis_value1, *dis_value2, *dis_value3, *spread;
  VLBOOLEAN *maxdiff_al, *all_flt, *maxdiff_1, *maxdiff_2, *maxdiff_3;
  INTEGER* num_good;
  REAL *temptime1, *temptime2, *temptime3;
};
void a_3_rm(struct a_3_rm* r);

/* Same layout as a_3_rm, but the readings, set point and all-fail value are time_event. alm_dly,
   ts and the three temptime pointers stay REAL. */
struct t_3_rm {
  struct time_event value1, value2, value3;
  VLBOOLEAN disable1, disable2, disable3, hw_flt_1, hw_flt_2, hw_flt_3;
  struct time_event maxdiff_sp;
  REAL alm_dly;
  INTEGER allgood_eq, maxdiff2eq, maxdiff3eq, twogood_eq;
  struct time_event allfail_eq;
  VLBOOLEAN reset;
  REAL ts;
  struct time_event *output, *dis_value1, *dis_value2, *dis_value3, *spread;
  VLBOOLEAN *maxdiff_al, *all_flt, *maxdiff_1, *maxdiff_2, *maxdiff_3;
  INTEGER* num_good;
  REAL *temptime1, *temptime2, *temptime3;
};
void t_3_rm(struct t_3_rm* r);

#endif
