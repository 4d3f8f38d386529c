/* Loads a simulation library, hands it one buffer of inputs, runs the named
   functions (a rate group's gather function, its task) and prints the output
   buffer:
     sim_stepper LIBRARY INPUTS OUTPUTS FUNCTION...
   INPUTS is a comma-separated list of floats, OUTPUTS the number of outputs.
   Prints "out" and the outputs, each with %g. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*zun_init_fn)(unsigned char, int, double*);
typedef unsigned int (*retrieve_fn)(void*, unsigned char*);
typedef unsigned int (*send_fn)(void*, unsigned int, unsigned char*);
typedef void* (*task_fn)(void*);

int main(int argc, char** argv) {
  double t = 0.0;
  float in[64] = {0}, out[64] = {0};
  int n_in = 0, n_out, i;
  char* p;
  void* h;
  if (argc < 5) return 2;
  h = dlopen(argv[1], RTLD_NOW);
  if (!h) {
    printf("dlopen: %s\n", dlerror());
    return 1;
  }
  for (p = strtok(argv[2], ","); p && n_in < 64; p = strtok(NULL, ",")) in[n_in++] = (float)atof(p);
  n_out = atoi(argv[3]);
  if (n_out < 0 || n_out > 64) return 2;
  zun_init_fn zun_init = (zun_init_fn)dlsym(h, "zun_init");
  retrieve_fn retrieve = (retrieve_fn)dlsym(h, "RetrieveInputData");
  send_fn send = (send_fn)dlsym(h, "SendOutputData");
  if (!zun_init || !retrieve || !send) {
    printf("missing exports\n");
    return 1;
  }
  zun_init(1, 0, &t);
  retrieve(0, (unsigned char*)in);
  for (i = 4; i < argc; ++i) {
    /* A gather function takes no argument; the one passed does no harm. */
    task_fn task = (task_fn)dlsym(h, argv[i]);
    if (!task) {
      printf("missing %s\n", argv[i]);
      return 1;
    }
    task(0);
  }
  send(0, 0, (unsigned char*)out);
  printf("out");
  for (i = 0; i < n_out; ++i) printf(" %g", out[i]);
  printf("\n");
  return 0;
}
