/* What the simulation library's interface reads from the ladder-logic
   interpreter, the service tables and the Quillane link, for an application
   or runtime that has none of its own: weak, zeroed and empty. Data symbols
   only need their address here, not their type. */
#define WEAK __attribute__((weak, aligned(8)))

WEAK float ll_r[64];
WEAK int ll_i[64];
WEAK unsigned ll_b[64];
WEAK unsigned system_has_slave, interrupt_lli;
WEAK int ramstart, ramend, const_update_a, const_update_b, num_ll_b, restart_lli;
WEAK char ll_t[256], ll_c[256];
WEAK int pgm_switch[16];
WEAK void *PgmA, *PgmB, *CurPgm;

WEAK char _quickserv_hdr[256], _quickconf_hdr[256], _samp_tunes[256], _an_tune[256], _int_tune[256],
    _conf_blk[256];
WEAK const unsigned int num_an_tune, num_int_tune;
WEAK const int SidZipBufferSize;
WEAK const int SidZipBuffer[1];

__attribute__((weak)) int run_ll_int(unsigned char* run_ptr, int num_rungs, int init_or_not) {
  (void)run_ptr, (void)num_rungs, (void)init_or_not;
  return 0;
}
__attribute__((weak)) void HandleUnAssert_IOLOCK(void) {}
__attribute__((weak)) signed char QuillaneClose(void) { return 0; }
