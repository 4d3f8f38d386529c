// Stand-in: each node takes the rows its port's tables count for it and
// writes nothing.
#include "remote_io/node_setups_standin.h"

namespace {
void take_rows(int* rx, int* tx, int r, int t) {
  *rx += r;
  *tx += t;
}
}  // namespace

void node_net_setup_standin_aio(ust_block*, int, int, char, ust_block*, int* rx, int* tx, const char*, int, int, int,
                                   int) {
  take_rows(rx, tx, 4, 1);
}
void node_net_setup_standin_bi(ust_block*, int, int, char, ust_block*, int* rx, int* tx, const char*, int, int, int,
                                  int) {
  take_rows(rx, tx, 1, 0);
}
void node_net_setup_standin_bo(ust_block*, int, int, char, ust_block*, int* rx, int* tx, const char*, int, int, int,
                                  int) {
  take_rows(rx, tx, 1, 1);
}
void node_net_setup_standin_tc(ust_block*, int, int, char, ust_block*, int* rx, int* tx, const char*, int, int, int,
                                  int) {
  take_rows(rx, tx, 3, 0);
}
