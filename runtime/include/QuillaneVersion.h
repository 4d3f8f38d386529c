/* Part of the stand-in controller runtime: the version of the service protocol. */
#ifndef QUILLANE_VERSION_H
#define QUILLANE_VERSION_H
#define QUILLANE_VERSION "Quillane 1.0"
#endif
