/* Loads a simulation library built from an application whose ASIM_IN feeds
   an ASIM_OUT and whose BSIM_IN feeds a BSIM_OUT in _R160, steps it once and
   takes a snapshot; or, given a snapshot file, reads it. Prints one line
   per step. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef int (*zun_init_fn)(unsigned char, int, double*);
typedef unsigned int (*retrieve_fn)(void*, unsigned char*);
typedef unsigned int (*send_fn)(void*, unsigned int, unsigned char*);
typedef void* (*task_fn)(void*);
typedef unsigned short (*rd_fn)(unsigned int);
typedef int (*save_restore_fn)(unsigned char, double*);
typedef int (*rw_file_fn)(char*, unsigned char);
typedef int (*zun_exit_fn)(void);

/* Library handle that main sets from dlopen before any call to get, so every lookup goes through
   the one loaded library. */
static void* h;
/* Looks an export up by name and prints "missing NAME" when it is absent, then returns null. main
   looks up all eight before checking any of them, so every absent export is reported, not just the
   first. */
static void* get(const char* name) {
  void* f = dlsym(h, name);
  if (!f) printf("missing %s\n", name);
  return f;
}

int main(int argc, char** argv) {
  double t = 0.0, saved = 1.25, restored = 0.0;
  float in[2] = {2.5f, 1.0f}, other[2] = {-7.0f, 0.0f}, out[2] = {0, 0};
  char file[] = "snapshot.bin";
  unsigned int code;
  int result;
  if (argc < 2) return 2;
  h = dlopen(argv[1], RTLD_NOW);
  if (!h) {
    printf("dlopen: %s\n", dlerror());
    return 1;
  }
  zun_init_fn zun_init = (zun_init_fn)get("zun_init");
  retrieve_fn retrieve = (retrieve_fn)get("RetrieveInputData");
  send_fn send = (send_fn)get("SendOutputData");
  task_fn task = (task_fn)get("Z_R160_TASK");
  rd_fn rd = (rd_fn)get("VURE_vmeRdUint16");
  save_restore_fn save_restore = (save_restore_fn)get("SaveRestoreData");
  rw_file_fn rw_file = (rw_file_fn)get("ReadWriteFile");
  zun_exit_fn zun_exit = (zun_exit_fn)get("zun_exit");
  if (!zun_init || !retrieve || !send || !task || !rd || !save_restore || !rw_file || !zun_exit) return 1;

  /* zun_init runs before the branch below, so both the snapshot-read path and the full step path
     start from an initialized library with t at 0. */
  printf("zun_init %d\n", zun_init(1, 0, &t));
  /* With a file name: only read that snapshot file. */
  if (argc > 2) {
    /* The second argument picks the direction: 1 reads the named file here and below, 0 writes it. */
    printf("read %d\n", rw_file(argv[2], 1));
    return 0;
  }
  /* The two floats 2.5 and 1.0 go in as raw bytes, in the order the inputs appear in the input
     buffer. */
  printf("retrieve %08X\n", retrieve(0, (unsigned char*)in));
  task(0);
  code = send(0, 0, (unsigned char*)out);
  printf("send %08X %g %g\n", code, out[0], out[1]);
  /* In the address plan the writer tests check, an ASIM_IN takes 0x80010000 and 0x80010002 (high
     and low word) and a BSIM_IN takes 0x80010004. */
  printf("registers %04X %04X %04X\n", rd(0x80010000), rd(0x80010002), rd(0x80010004));
  /* No block declares this address, so this prints whatever the library's read returns for an
     unknown register. */
  printf("undeclared %u\n", rd(0x12345678));

  /* Called with 1 and the time 1.25. The calls with 0 below fill restored, which is then printed. */
  printf("save %d\n", save_restore(1, &saved));
  printf("write file %d\n", rw_file(file, 0));
  /* The inputs -7.0 and 0.0 overwrite the registers, so the restore below has a visible change to
     undo. */
  retrieve(0, (unsigned char*)other);
  printf("changed %04X %04X\n", rd(0x80010000), rd(0x80010004));
  result = save_restore(0, &restored);
  printf("restore %d time %g\n", result, restored);
  printf("restored %04X %04X %04X\n", rd(0x80010000), rd(0x80010002), rd(0x80010004));
  /* Changes the registers again, so that reading the file and then restoring has to bring back the
     saved words on its own. */
  retrieve(0, (unsigned char*)other);
  printf("read file %d\n", rw_file(file, 1));
  printf("restore %d\n", save_restore(0, &restored));
  printf("from file %04X %04X\n", rd(0x80010000), rd(0x80010004));
  printf("zun_exit %d\n", zun_exit());
  return 0;
}
