/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_EGD_H
#define RT_BLOCKS_EGD_H

typedef int VLOS_SEMAPHORE;
VLOS_SEMAPHORE VLOS_CreateSemaphore(const char *name, int initial, int maximum);
void VLOS_SignalSemaphore(VLOS_SEMAPHORE s);
void VLOS_CloseSemaphore(VLOS_SEMAPHORE s);
void VLOS_KillProcess(int id);

/* One item of an exchange: its type (0 real, 1 integer), its storage and,
   for a producer, the storage class (0 permanent, 1 and 2 the move arrays). */
struct EGDConsumer {
  int type;
  void *value;
  int unused;
};
struct EGDProducer {
  int type;
  void *value;
  int storage_class;
};
struct EGDConsumerMaster {
  VLOS_SEMAPHORE SignalID;
};

extern int _EGDConsumerID[];
extern int _EGDProducerID[];
extern struct EGDConsumerMaster EGDConsumerMasterPtr[];
extern int firstTimeInit;
extern int *m_pEgdConPorts;
extern int *m_pEgdProdPorts[];

void CreateConsumer(int consumer, INTEGER *id1, INTEGER *id2, INTEGER *id3, INTEGER *id4, INTEGER *exchange,
                    INTEGER *mcast_group, INTEGER *mcast_port, INTEGER *mcast_handle, INTEGER *port,
                    INTEGER *time_out, VLBOOLEAN *link_error, INTEGER *status, struct time_event *update_time,
                    char *buffer, int bytes, struct EGDConsumer *items, VLBOOLEAN *enable);
/* The semaphore, period, clock, buffer and item table, then fifteen
   arguments for each of five ports. */
void EGDCreateProducer(VLOS_SEMAPHORE *sem, INTEGER *period, struct time_event *clock, char *buffer,
                       struct EGDProducer *items, ...);
void EGDRemoveMCastGroup(INTEGER port, INTEGER group, INTEGER ethernet_port);

#endif
