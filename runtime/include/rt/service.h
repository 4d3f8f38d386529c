/* What the generated code uses of the service tables and their runtime. */
#ifndef RT_SERVICE_H
#define RT_SERVICE_H

enum { NOT_FOUND, FOUND, WRONG_TYPE, NOT_WRITABLE };
enum { mon_serv = 1, tune_serv = 2 };
enum { b_bool = 1, b_char, b_int, b_real, b_tmr };
#define MP_ALLOWED_BIT 0x1

/* The debug service tables, in the column order of their rows. The tables
   of this file and of frame.h are also read by the simulator, through the
   simulation library's own declarations of them: each structure keeps the
   layout, and the member names, that the library declares. */
struct s_dbug_hdr {
  int first_var_index;
  int last_var_index;
  const char* prompt_str;
};
struct s_dbug_var {
  char var_type;
  char serv_code;
  unsigned char mpAccessCode;
  ADDRESS value_ptr;
  const char* prompt_str;
  const char* rg_name;
};
struct s_quick_hdr {
  int first_var_index;
  int last_var_index;
  const char* prompt_str;
  const VLBOOLEAN* hdr_enable;
};
/* Tune and calibration entries: the value's address and its limits. */
struct s_tune_r_blk {
  ADDRESS RamOffset;
  REAL lo_lim, hi_lim;
};
struct s_cal_r_blk {
  ADDRESS RamOffset;
  REAL lo_lim, hi_lim;
};
struct s_tune_i_blk {
  ADDRESS RamOffset;
  INTEGER lo_lim, hi_lim;
};
struct s_tune_t_blk {
  ADDRESS RamOffset;
  INTEGER lo_lim, hi_lim;
};
struct s_samp_tune {
  char table;
  ADDRESS TuneAddress;
  ADDRESS EnableEnterOffset;
};
/* The programmable service and configure tables (always empty). */
struct s_serv_blk {
  int unused;
};
struct s_serv_hdr {
  int unused;
};
struct s_conf_blk {
  unsigned char blk_type;
  unsigned char serv_code;
  short next_blk_index;
  short no_blk_index;
  short* last_blk_index_ptr;
  unsigned char* value_ptr;
  char* prompt_str;
  char* blknam_str;
  unsigned char* edit_val_ptr;
};
struct s_conf_hdr {
  int unused;
};
struct s_hot_serv_blk {
  int unused;
};
struct hot_ptrs {
  VLBOOLEAN *a, *b;
  int c, d, e;
  VLBOOLEAN* f;
  int g;
  VLBOOLEAN* h;
  int i;
  REAL* j;
  REAL k;
  int l;
  REAL* m;
  REAL n;
  VLBOOLEAN *o, *p;
  REAL* q;
  const char* r;
  VLBOOLEAN* s;
};
struct hot_ptrs_m {
  VLBOOLEAN *a, *b;
  int c, d, e;
  VLBOOLEAN* f;
  int g, h;
};
/* The state of one service task. */
struct s_g {
  int* serv_dev;
  int l_c;
  VLOS_PROCESSID serv_pid;
  short service_pwd, debug_pwd, config_pwd, fault_pwd, act_corr_pwd, ee_dnld_pwd;
  int service_number;
  int sleep_scr_cnt;
  int scr_mutex;
};
/* Written by the service tables. */
extern const struct s_dbug_hdr _dbug_hdr[];
extern struct s_dbug_var _dbug_var[];
extern const int _SIZE_DBUG_HDRS;
extern short _FIRST_DBUG_HDR_INDEX, _FIRST_SERV_HDR_INDEX, _FIRST_CONF_HDR_INDEX;
extern const struct s_tune_r_blk _an_tune[];
extern const struct s_cal_r_blk _an_cal[];
extern const struct s_tune_i_blk _int_tune[];
extern const struct s_tune_i_blk _int_cal[];
extern const struct s_tune_t_blk _tmr_tune[];

/* The service tasks' terminal and their run-time support. */
#define SERVICE_DEVICE 0
#define MAX_NV_STR_LEN 39
#define DFLT_CONFIG_ID "CONFIG"
#define DFLT_CONTROL_ID "CONTROL"
extern char OSReleaseDate[];
#ifdef SIMULATION
extern char OSVersionNumber[];
#else /* the target's own, read-only */
extern const char OSVersionNumber[];
#endif
enum { SCREEN_POSITION = 100, SCREEN_POSITION2, SCREEN_CLEAR, LINE_CLEAR, ASCII };
extern int sleep_scr_val;
int scount(int sem);
void sreset(int sem, int value);
void wait(int sem);
void signal(int sem);
/* One freeze frame handed to a service tool. */
typedef struct {
  int DataSize;
  int Index;
  void* Data;
} QUEventDataStruct;
/* The service link: the state of each serial port and TCP channel. */
struct QUPort {
  int inUse;
  int changeToken;
  int securityLevel;
  unsigned long socketAddr;
  int lastError;
};
extern struct QUPort QUSerialPorts[];
extern struct QUPort QUTcpPorts[];
extern int ChangeTokenHandle;
#define STRINGLENGTH 40
void inttoasc(int value, char* buf, int radix);
unsigned long _byteswap_ulong(unsigned long v);

#endif
