/* File permission flags of _open (owner read and write, others read). */
#ifndef SIM_SYS_STAT_H
#define SIM_SYS_STAT_H
#define _S_IREAD 0444
#define _S_IWRITE 0644
#endif
