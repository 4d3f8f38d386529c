/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_CURVES_H
#define RT_BLOCKS_CURVES_H
#include <string.h>

/* Interpolation in the data-table curves. */
REAL Acurves_2(REAL x, int num_x, INTEGER *last_x, float *x_tab, float *z_tab);
REAL Acurves_3(REAL x, REAL y, int num_x, int num_y, INTEGER *last_x, INTEGER *last_y, float *x_tab, float *y_tab,
               float *z_tab);
/* Adapts one point of an A_CURVE2 table. */
void SetNewCur2AdaptPoint(float *x_tab, float *z_tab, int num, REAL sel_x, REAL new_z, REAL hundred, REAL slew,
                          REAL gain, REAL hi_lim, REAL lo_lim, VLBOOLEAN *fault);

/* One row of the persistence list AdaptCurPer. */
struct AcurPersistant {
  REAL *table;
  REAL *image;
  VLBOOLEAN *hmi;
  int count;
};

/* CURVES_2 rows: values in a file table, pointers in an input-built one. */
struct curves_2 {
  REAL x_input;
  REAL y_input;
  REAL m_input;
};
struct curves_2A {
  REAL *x_input;
  REAL *y_input;
  REAL *m_input;
};

/* CURVES_3 parameters. */
struct curves3 {
  REAL x_input;
  REAL y_input;
  int num_y;
  int num_x;
  INTEGER *last_x;
  INTEGER *last_y;
  REAL *cptr;
  REAL *output;
};
void curves_3(struct curves3 *v);

#endif
