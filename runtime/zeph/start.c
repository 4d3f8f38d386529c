/* Entry of the stub runtime library: the controller's boot code would start
   the operating system here. */
__attribute__((weak)) void _start(void) {
  for (;;) {
  }
}
