/* What the generated code uses of the service tables and their runtime. */
#ifndef RT_SERVICE_H
#define RT_SERVICE_H

enum { NOT_FOUND, FOUND, WRONG_TYPE, NOT_WRITABLE };
enum { mon_serv = 1, tune_serv = 2 };
enum { b_bool = 1, b_char, b_int, b_real, b_tmr };
#define MP_ALLOWED_BIT 0x1

struct s_dbug_hdr {
  char* prompt_str;
  int first_var_index;
  int last_var_index;
};
struct s_dbug_var {
  char* prompt_str;
  char var_type;
  int mpAccessCode;
  int serv_code;
  void* value_ptr;
  char* rg_name;
};
struct s_tune_i_blk {
  INTEGER* RamOffset;
};
struct s_tune_r_blk {
  REAL* RamOffset;
};
struct s_tune_t_blk {
  struct time_event* RamOffset;
};
/* Written by the service tables. */
extern struct s_dbug_hdr _dbug_hdr[];
extern struct s_dbug_var _dbug_var[];
extern const int _SIZE_DBUG_HDRS;

#endif
