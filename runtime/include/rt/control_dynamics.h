/* What the generated code of this family uses from the runtime. */
#ifndef RT_CONTROL_DYNAMICS_H
#define RT_CONTROL_DYNAMICS_H

/* Filter coefficients from time constants (seconds) and the cycle time. */
void tune_lag(REAL lag_tau, REAL* k1, REAL dt);
void tune_lead(REAL lead_tau, REAL* k1, REAL* k3, REAL dt, int options);
void tune_lead_lag(REAL lead_tau, REAL lag_tau, REAL* k1, REAL* k3, REAL dt, int options);

/* The PID controller's record: inputs copied in by the generated code, the
   state and output reached through pointers, coefficients set by tune_pid. */
struct pid_s {
  REAL actual;
  REAL ref;
  REAL thresh;
  REAL minout;
  REAL maxout;
  REAL fback;
  VLBOOLEAN in_cntl;
  REAL* x1;
  REAL* x2;
  REAL* x3;
  REAL* x5;
  REAL* output;
  int type; /* 0 no select bus, 1 low-signal, 2 high-signal */
  VLBOOLEAN rate_cntl;
  REAL k1, k2, k3, k4;
  VLBOOLEAN cp_only;
};

/* The same with a dead band on the input and one more state. */
struct pid_db_s {
  REAL actual;
  REAL ref;
  REAL thresh;
  REAL minout;
  REAL maxout;
  REAL fback;
  VLBOOLEAN in_cntl;
  REAL deadband;
  REAL* x1;
  REAL* x2;
  REAL* x3;
  REAL* x5;
  REAL* x6;
  REAL* output;
  int type;
  VLBOOLEAN rate_cntl;
  REAL k1, k2, k3, k4;
  VLBOOLEAN cp_only;
};

void pid(struct pid_s* vars);
void pid_db(struct pid_db_s* vars);
void tune_pid(REAL prop_gain, REAL int_gain, REAL* k1, REAL* k2, REAL* k3, REAL* k4, REAL dt, REAL tf,
              REAL d_term, REAL i_term, REAL int_gain_min, REAL speed_deriv_ratio, VLBOOLEAN prop_only,
              VLBOOLEAN* cp_only, VLBOOLEAN rate_control, int options);

/* SPLINE_3: a point's slope (first, last, interior point) and a segment's
   cubic coefficients, from the addresses of the points' fields. */
void tune_spline_fm(REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, int);
void tune_spline_lm(REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, int);
void tune_spline_im(REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, int);
void tune_spline_g(REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, int);
void tune_spline_gl(REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, int);
/* CURVE_2D_S in block mode: segment slopes and intercepts around a point. */
void tune_crv_fxy(REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, int);
void tune_crv_mxy(REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, int);
void tune_crv_lxy(REAL*, REAL*, REAL*, REAL*, REAL*, REAL*, int);

#endif
