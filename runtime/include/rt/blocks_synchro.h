/* What the generated code of this family uses from the runtime. */
#ifndef RT_BLOCKS_SYNCHRO_H
#define RT_BLOCKS_SYNCHRO_H

/* Set points, breaker state and the generator and bus measurements come in by value. The raise,
   lower, relay and fault commands, the biases and the state go out through the pointer members. */
struct synchronizer {
  REAL ClocksPerSec, SampleTime;
  INTEGER CloseAttemptsSp, RecloseDelaySp, SyncTimeoutSp, SvDwellSp, SvPhaseMatch, BreakerType, SMode;
  VLBOOLEAN TokenStatus, DeadbusEnableSp, VoltageMatchSp, CbAuxSw, DeadGen, DeadBus, GenVoltOk, AutoResyncSp,
      ManualOpen;
  REAL GenVolt, BusVolt, GenFreq, BusFreq, GenPhase, BusPhase, SvVoltageWindow, SvSlipFreqRefSp, SvSlipWindowSp,
      SvBreakerDelaySp, SyncGain, SyncStability, VoltRampTm, SvMaxPhaseSp, SvHoldTime;
  VLBOOLEAN *TokenCommand, *BkrCloseRelay, *SpeedRaise, *SpeedLower, *VoltRaise, *VoltLower, *OpenBkr, *SyncTimeout,
      *CloseFault;
  REAL *SyncBias, *VoltBias, *SyncScopeOut;
  INTEGER* StateOut;
};
void SynchronizerFunction(struct synchronizer* s);

#endif
