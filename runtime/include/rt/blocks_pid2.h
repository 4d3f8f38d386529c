/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_PID2_H
#define RT_BLOCKS_PID2_H

/* Inputs and gains are passed by value. x1 to x5 and output are pointers, so what pid2 writes
   through them lands in storage outside the struct. */
struct pid_2 {
  REAL actual, ref, i_gain, p_gain, sdr, i_gain_min;
  REAL *x1, *x2, *x3, *x5, *output;
  REAL thresh, minout, maxout, fback, time_inc;
  int type;
  VLBOOLEAN rate_cntl, in_cntl, p_only;
};
void pid2(struct pid_2* p);

typedef struct {
  VLBOOLEAN x1_not_empty;
} RunOptiPIDPersistentData;
/* Holds only a pointer to the persistent-data struct above. */
typedef struct {
  RunOptiPIDPersistentData* pd;
} RunOptiPIDStackData;

struct pid_opti_st {
  REAL proc, sp, droop, int_gn, prop_gn, sdr, type_var_1, type_var_2, type_var_3;
  VLBOOLEAN drp_mvt_check;
  REAL *x1, *x2, *x3, *x5, *lasty1, *lastouty1;
  VLBOOLEAN *last_clr_state, *last_en_opti;
  INTEGER* last_opti_fault;
  REAL *pid_opti_output, *calc_p, *calc_i, *calc_sdr;
  INTEGER *opti_status, *opti_alarm, *opti_fault;
  REAL *proc_err, *opti_mon;
  VLBOOLEAN* x_init;
  RunOptiPIDStackData* SD;
  int opti_fault_last, clr_state_last, en_opti_last;
  void* RunOptiPID_UseRef;
  REAL thresh, feedback, time_inc;
  VLBOOLEAN rate_ctrl, feedback1, clr_state, en_opti;
  REAL prc_mv_lmt, out_mv_lmt, drp_mv_lmt, drp_ref, resp_tm_lmt;
  INTEGER p_pi_pid;
  REAL fast_slow;
  INTEGER proc_type, lss_hss;
  REAL act_fb;
};
/* The redundancy mode is passed beside the struct, not as a member of it. */
void pid_opti(struct pid_opti_st* p, int redundancy_mode);

/* Like pid_2, but with a d_gain and with x0 among its pointer members. */
struct pid_hyd {
  REAL actual, ref, fback, i_gain, p_gain, d_gain;
  REAL *x0, *x1, *x2, *x3, *output;
  REAL time_inc;
};
void pid_hyd(struct pid_hyd* p);

#endif
