// The system blocks of the ZEPH product: the status block, the FPGA
// information, register access through SPI_RD and SPI_WR, the two
// histograms and the speed-sensor digital filters.
#include <string>

#include "core/coder.h"
#include "core/files.h"
#include "core/gen_kit.h"
#include "core/model.h"
#include "core/pieces.h"
#include "core/platform.h"
#include "core/rc.h"
#include "core/value_checks.h"
#include "platform/freerun.h"
#include "platform/io_blocks.h"

using namespace platform_io;

namespace {

// The product identification of the main module or of the stack.
void identity(ust_block* b, const char* prefix, const char* source) {
  // field is the suffix added to the prefix, member is the member of the source struct, and length
  // is the byte count passed to strncpy.
  struct item {
    const char *field, *member;
    int length;
  };
  // strncpy adds no terminating zero when the source fills the whole length, so each copy is
  // bounded only by its length.
  const item texts[] = {{"SN", "SN", 13},       {"PN", "PN", 13},          {"REV", "REV", 3},
                        {"DATE_CODE", "DateCode", 4}, {"MFG_LOC", "MfgLocation", 10}, {"ADD_DESCR", "AddDescr", 30}};
  for (const item& t : texts) {
    const std::string field = std::string(prefix) + t.field;
    // With the MAIN_ prefix, the first item copies 13 bytes from source.SN into MAIN_SN.
    f_init.print("   strncpy(%s, (const char*)%s.%s,%d);\n", fv(b, field.c_str()), source, t.member, t.length);
  }
  // The numeric values are copied by assignment. The member name equals the field suffix, as in
  // MAIN_SN_VAR = source.SN_VAR.
  for (const char* var : {"SN_VAR", "PN_VAR", "REV_VAR"}) {
    const std::string field = std::string(prefix) + var;
    f_init.print("   %s=%s.%s;\n", fv(b, field.c_str()), source, var);
  }
}

// A text that carries no terminating zero becomes "n/a".
void terminated(const char* text) {
  // The loop walks back from the last byte of a STRNG-sized buffer while each byte is non-zero. If
  // its body reaches index 0, it writes "n/a", and the ti1 > -1 test then ends the loop.
  f_init.print("   ti1 = sizeof(STRNG)-1;\n");
  f_init.print("   while ((%s[ti1--] != 0x00) && (ti1 > -1))\n", text);
  f_init.print("   {\n");
  f_init.print("      if (ti1 == 0)   //no null char found\n");
  f_init.print("         strcpy(%s,\"n/a\");\n", text);
  f_init.print("   }\n");
}

// A supply switch: the on call when the input is set, else the off call.
void supply_switch(const char* input, const char* on, const char* off) {
  // on and off are written as given, so they must carry their own indent and newline.
  out_file& f = *f_code;
  f.print("  if(%s)\n ", input);
  f.print("  {\n");
  f.put(on);
  f.print("  }\n");
  f.print("  else\n ");
  f.print("  {\n");
  f.put(off);
  f.print("  }\n");
}

// Fields are visited in their stored order, and fields without a template are skipped. The first
// field whose direction text contains '>' gets element 0, the next such field gets 1, and so on,
// whatever fields lie in between. Simulate mode writes nothing.
void histogram(ust_block* b, const char* array) {
  if (simulate_mode) return;
  int k = 0;
  for (ust_fld& f : b->flds) {
    if (!f.tpl || f.tpl->dir.find('>') == std::string::npos) continue;
    f_code->print("   %s=%s[%d];\n", f.value.c_str(), array, k++);
  }
}

// Filters are numbered from 1 to count. For example, filter 2 on the main card prints
// UpdateMainSpeedFilter2(TYPE_2, POLARITY_2, WINDOW_2).
void speed_filters(ust_block* b, bool main_card, int count) {
  if (simulate_mode) return;
  for (int n = 1; n <= count; ++n) {
    const std::string sfx = std::to_string(n);
    f_code->print(main_card ? "   UpdateMainSpeedFilter%d(%s,%s,%s);\n" : "   UpdateAuxSpeedFilter%d(%s,%s,%s);\n", n,
                  fv(b, ("TYPE_" + sfx).c_str()), fv(b, ("POLARITY_" + sfx).c_str()),
                  fv(b, ("WINDOW_" + sfx).c_str()));
  }
}

// The device number of an SPI block; devices 1 and 2 are the EEPROMs that
// the free-running thread reads and writes.
int spi_device(ust_block* b) { return static_cast<int>(rc_value(fv(b, "SPI_DEVICE"))); }

}  // namespace

// Init reads the identity, memory figures and reset reason. The cyclic code reads the monitors and
// handles fault reset, EEPROM saving, supply switches, restart and the seconds counter. The enable
// test wraps only the cyclic output; the init text is written either way.
void gen_status_zeph(ust_block* b) {
  const enable_kind en = enable_of(b, false);
  if (en == enable_kind::off) return;
  out_file& f = *f_code;
  if (en == enable_kind::varies) f.print("if (%s == TRUE)  {\n", fv(b, "B_ENABLE"));

  // 2. Declarations.
  if (!simulate_mode) {
    f_hdr.print("extern void GetPnSn(char* part_num, char* serial_num,int* Hw_Maj, int* Hw_Min, uint8* MacId1,uint8* "
                "MacId2,uint8* MacId3,uint8* MacId4,uint8* MacId5,uint8* MacId6);\n");
    f_hdr.print("extern uint8_T g_u8BootVerMaj;\n");
    f_hdr.print("extern uint8_T g_u8BootVerMin;\n");
    f_hdr.print("extern const char OSVersionNumber[];\n");
  }
  // The ee_ buffers have sizeof(STRNG) bytes, which is the length that terminated() scans.
  f_hdr.print("extern char ee_part_num  [sizeof(STRNG)];\n");
  f_hdr.print("extern char ee_serial_num[sizeof(STRNG)];\n");
  f_hdr.print("extern int ee_Hw_Maj;\n");
  f_hdr.print("extern int ee_Hw_Min;\n");
  f_hdr.print("extern uint8 ee_mac_id_msb_1;\n");
  for (int i = 2; i <= 6; ++i) f_hdr.print("extern uint8 ee_mac_id_%d;\n", i);
  f_hdr.print("   extern struct netif Eth0;\n");

  // 3. The identity of the controller.
  if (!simulate_mode) {
    // GetPnSn must fill the ee_ globals before step 4 checks them and copies them into the block
    // outputs.
    f_init.print("   GetPnSn(ee_part_num, ee_serial_num,&ee_Hw_Maj,&ee_Hw_Min,&ee_mac_id_msb_1,&ee_mac_id_2,&ee_mac_"
                 "id_3,&ee_mac_id_4,&ee_mac_id_5,&ee_mac_id_6);\n");
    f_init.print("   EolCalibrationOpen();\n");
    f_init.print("   ReadModuleConfig();\n");
    f_init.print("   %s=g_u8BootVerMaj;\n", fv(b, "HB_MAJ"));
    f_init.print("   %s=g_u8BootVerMin;\n", fv(b, "HB_MIN"));
    identity(b, "MAIN_", "g_ProductIdentificationModuleId_MemoryDefStruct");
    identity(b, "STACK_", "g_ProductIdentificationStackId_MemoryDefStruct");
    for (const char* line :
         {"   {extern void FlashRetentionStore_BNVOpen(void);\n", "      FlashRetentionStore_BNVOpen();\n", "   }\n",
          "   {extern void ElectronicsTempHistoryStore_BNVOpen(void);\n",
          "     ElectronicsTempHistoryStore_BNVOpen();\n", "   }\n",
          "   {extern void FPGARetentionAlgorithm_Open(void);\n", "      FPGARetentionAlgorithm_Open();\n", "   }\n",
          "   {extern void ElectronicsTempHistoryAlgorithm_Open(void);\n",
          "      ElectronicsTempHistoryAlgorithm_Open();\n", "   }\n"})
      f_init.put(line);
  } else {
    // Simulate mode puts fixed texts and zeros in place of what GetPnSn reads on hardware.
    f_init.print("   strcpy(ee_part_num,\"MirTos\");\n");
    f_init.print("   strcpy(ee_serial_num,\"MirTos\");\n");
    f_init.print("   ee_mac_id_msb_1=0;\n");
    for (int i = 2; i <= 6; ++i) f_init.print("   ee_mac_id_%d=0;\n", i);
    f_init.print("   ee_Hw_Maj=0;\n");
    f_init.print("   ee_Hw_Min=0;\n");
  }

  // 4.
  terminated("ee_part_num");
  terminated("ee_serial_num");
  f_init.print("   strcpy(%s, ee_part_num);\n", fv(b, "PART_NUM"));
  f_init.print("   strcpy(%s, ee_serial_num);\n", fv(b, "SERIAL_NUM"));
  f_init.print("   %s=ee_Hw_Maj;\n", fv(b, "HW_MAJ"));
  f_init.print("   %s=ee_Hw_Min;\n", fv(b, "HW_MIN"));
  // The MAC address prints as six two-digit hex bytes separated by colons. The doubled %% leaves a
  // single % for the generated VURE_sprintf.
  f_init.print("   VURE_sprintf(%s, \"%%02X:%%02X:%%02X:%%02X:%%02X:%%02X\",ee_mac_id_msb_1,ee_mac_id_2,ee_mac_id_3,ee_"
               "mac_id_4,ee_mac_id_5,ee_mac_id_6);\n",
               fv(b, "MAC_ID"));

  // 5. Memory figures.
  for (const char* line : {"   extern int FlashSize;\n", "   extern int EESize;\n", "   extern int CalSize;\n",
                           "   extern char __EEUV_DATE_START[];\n", "   extern char __EE_SIZE[];\n"})
    f_hdr.put(line);
  // On hardware the free flash is a linker symbol's address minus FlashSize.
  if (simulate_mode)
    f_init.print("   %s = (int)0x0027FE00;\n", fv(b, "FLSH_AVAIL"));
  else
    f_init.print("   %s = (int)__EEUV_DATE_START - FlashSize;\n", fv(b, "FLSH_AVAIL"));
  f_init.print("   %s = (int)0xFB00 - EESize;\n", fv(b, "EE_AVAIL"));

  // 6. The stored reason of the last reset is read once and cleared.
  f_init.print("   ReadEEProm((char *) &ti1,   (uint32)&Exception_Reset[0],   sizeof(int), EE_PRIMARY);\n");
  f_init.print("   ReadEEProm((char *) &Exception_ResetRAM,   (uint32)&Exception_Reset[0],   sizeof(int)*10, "
               "EE_PRIMARY);\n");
  f_init.print("   %s = ti1;\n", fv(b, "LAST_RESET"));
  f_init.print("   if(ti1 !=0)\n");
  f_init.print("   {\n");
  f_init.print("      ti1 =0;\n");
  f_init.print("      WriteEEProm((char *) &ti1,   (uint32)&Exception_Reset,   sizeof(int), EE_PRIMARY);\n");
  f_init.print("   }\n");
  // RST_STS is read from the BIOS on hardware only.
  if (!simulate_mode) f_init.print("   %s = BiosGetStatus(BIOS_ST_KEY_GET_RESET_STATUS);\n", fv(b, "RST_STS"));

  // 7. The monitors.
  const struct {
    const char *field, *signal;
  } monitors[] = {{"MON_24", "ZEPH_SENSE_V_BAT"},     {"MON_5V", "ZEPH_SENSE_5V"},
                  {"MON_3_3V", "ZEPH_SENSE_3_3V"},    {"MON_15V", "ZEPH_SENSE_15V"},
                  {"MON_NEG_15V", "ZEPH_SENSE_NEG_15V"}, {"MON_5V_XDCR", "ZEPH_5V_SENSOR"},
                  {"MON_HV_XDCR", "ZEPH_24V_SENSOR"}, {"MON_PRE_VDD", "ZEPH_PRE_VDD_SENSE"}};
  // Each monitor output reads its ZEPH signal through ReadAninZEPH in the cyclic code.
  for (const auto& m : monitors) f.print("   %s=ReadAninZEPH(%s);\n", fv(b, m.field), m.signal);
  f.print("   %s=ReadAninZEPH(ZEPH_ELEC_TEMP );\n", fv(b, "CELSIUS"));
  f.print("   %s=ReadZEPHKeyswitch();\n", fv(b, "KEY_SW"));
  f.print("  %s= GetExtKeepAliveState();\n", fv(b, "KEEP_ALIVE"));
  f.print("  %s= GetExtForceBootState();\n", fv(b, "FORCE_BOOT"));

  // 8.
  if (simulate_mode)
    for (const char* line : {"extern VLBOOLEAN FlashCheckSumErr;\n", "extern int FlashCheckSum_Display;\n",
                             "extern int CalCheckSum_Display;\n", "extern int EE_Pri_Sec_Failed;\n",
                             "extern int ram_error_565;\n"})
      f_hdr.put(line);

  // 9. Fault reset.
  const char* reset = fv(b, "RESET_FLTS");
  // A constant false RESET_FLTS writes nothing. When TRUE, the reset clears the flags latched in
  // step 12 along with LAST_RESET, RST_STS and EE_Pri_Sec_Failed.
  if (linked(b, "RESET_FLTS") || is_true_text(reset)) {
    f.print("  if(%s)\n     /* Reset Faults */", reset);
    f.print("  {\n");
    f.print("      %s = FALSE;\n", fv(b, "EE_PRI_FLT"));
    f.print("      %s = FALSE;\n", fv(b, "EE_SEC_FLT"));
    f.print("      %s = 0;\n", fv(b, "LAST_RESET"));
    f.print("      %s = 0;\n", fv(b, "RST_STS"));
    f.print("      EE_Pri_Sec_Failed = 0;\n");
    f.print("  }\n");
  }

  // 10. Serial EEPROM saving.
  const char* auto_save = fv(b, "AUTO_SAVE");
  // Nothing changes while _SYS_INFO_EE_BUSY is set. A TRUE AUTO_SAVE while saving is off sets the
  // one-shot, and GlobalSerialEEEnable follows AUTO_SAVE once VLSPUpdateDone is TRUE.
  f.print(" if (_SYS_INFO_EE_BUSY==FALSE)\n");
  f.print(" {\n");
  f.print("    if ((GlobalSerialEEEnable==FALSE) && (%s ==TRUE))\n", auto_save);
  f.print("    {\n");
  f.print("       UpdateEeOneshot = TRUE;  //this will trigger update_ee to run once in the background when "
          "triggering from false to true\n");
  f.print("    }\n");
  f.print("    if (VLSPUpdateDone==TRUE)\n");
  f.print("    {\n");
  f.print("       GlobalSerialEEEnable = %s;\n", auto_save);
  f.print("    }\n");
  f.print(" }\n");

  // 11. Supply switches.
  if (!simulate_mode) {
    // The first three inputs drive their GPIO to 1 when set. The 5 V transducer input is reversed:
    // when set, it calls OFF5Vxdcr.
    supply_switch(fv(b, "XDCR_HV_SD"), "     eTpuZEPHGpioState(SYS_24_OUT,1);\n",
                  "     eTpuZEPHGpioState(SYS_24_OUT,0);\n");
    supply_switch(fv(b, "XDCR_HV_LEVEL"), "     eTpuZEPHGpioState(SYS_20_SELECT,1);\n",
                  "     eTpuZEPHGpioState(SYS_20_SELECT,0);\n");
    supply_switch(fv(b, "TRIG_HV_LEVEL"), "     eTpuZEPHGpioState(HV_TRIG,1);\n", "     eTpuZEPHGpioState(HV_TRIG,0);\n");
    supply_switch(fv(b, "XDCR_5V_SD"), "     OFF5Vxdcr();\n", "     ON5Vxdcr();\n");
  }

  // 12. The EEPROM fault flags latch until a fault reset.
  f.print("   if ((EE_Pri_Sec_Failed == %d) || (EEPromError == 1))\n", 1);
  f.print("      %s = TRUE;\n", fv(b, "EE_PRI_FLT"));
  f.print("   if ((EE_Pri_Sec_Failed == %d) || (EEPromError == 2))\n", 2);
  f.print("      %s = TRUE;\n", fv(b, "EE_SEC_FLT"));
  // APP_DEFAULTS is set here and is not among the outputs that the fault reset clears.
  f.print("   if (new_application_flag == TRUE)\n");
  f.print("      %s = TRUE;\n", fv(b, "APP_DEFAULTS"));

  // 13. Restart.
  const char* restart = fv(b, "RESTART");
  // A linked RESTART, or any constant other than true, is accepted. A constant TRUE would call
  // RestartControl on every pass.
  if (!linked(b, "RESTART") && is_true_text(restart)) {
    con("\n\n\n\n\n\n\n");
    con("ERROR: STATUS_ZEPH field RESTART must not be constant TRUE..\n");
    con("\n\n\n\n\n\n\n");
    coder_exit(2);
  }
  f_hdr.print(" extern void RestartControl(void);\n");
  f_hdr.print(" extern void SetIOLock(void);\n");
  f.print(" if (%s == TRUE)\n", restart);
  f.print(" {\n");
  f.print("    RestartControl();\n");
  f.print(" }\n");

  // 14.
  if (!simulate_mode) {
    // IP_ADDR is refreshed from Eth0 in the cyclic code.
    f.print("    %s = Eth0.ip_addr.addr;\n", fv(b, "IP_ADDR"));
    f_hdr.print("extern void SetMainKeepAliveState(uint8 State);\n");
    // The keep-alive state is the logical inverse of SHUTDOWN, so a TRUE SHUTDOWN passes 0.
    f.print("  SetMainKeepAliveState(!%s);\n", fv(b, "SHUTDOWN"));
  }

  // 15. SECONDS counts one per 126000000 clock ticks; RST_T clears it.
  f_ram.print("uint32 StatusTimeStamp=0;\n");
  f_ram.print("uint32 StatusTimeStampdiff_ticks=0;\n");
  f_hdr.print("extern uint32 StatusTimeStamp;\n");
  f_hdr.print("extern uint32 StatusTimeStampdiff_ticks;\n");
  if (!simulate_mode) {
    const char* seconds = fv(b, "SECONDS");
    f_init.print("GetClockTime_diff_ticks(&StatusTimeStamp);\n");
    f.print("StatusTimeStampdiff_ticks+= GetClockTime_diff_ticks(&StatusTimeStamp);\n");
    // The tick difference accumulates and the excess is kept. For example, 130000000 ticks add one
    // second and leave 4000000. The strict > means exactly 126000000 waits for the next pass.
    f.print("if(StatusTimeStampdiff_ticks>126000000UL)\n");
    f.print("{\n");
    f.print("      %s++;\n", seconds);
    f.print("   StatusTimeStampdiff_ticks=StatusTimeStampdiff_ticks-126000000UL;\n");
    f.print("   }\n");
    f.print("   if(%s)\n", fv(b, "RST_T"));
    f.print("   {\n");
    f.print("      %s=0;\n", seconds);
    // RST_T also restarts the timestamp, so the next difference is measured from the reset.
    f.print("   GetClockTime_diff_ticks(&StatusTimeStamp);\n");
    f.print("   }\n");
  }

  // 16.
  f_rt_v.print("VLBOOLEAN   _QUILLANE_ANALOG_CHANGE_LIMIT = TRUE;\n");
  f_hdr.print("extern VLBOOLEAN   _QUILLANE_ANALOG_CHANGE_LIMIT;\n");
  f_iogather.print("  _QUILLANE_ANALOG_CHANGE_LIMIT=%s;\n", fv(b, "TUNE_LIMIT"));

  if (en == enable_kind::varies) f.print("}\n");
}

void gen_zeph_fpga(ust_block* b) {
  // 1. The revisions, four decimal digits of four bits each.
  auto decode = [](const char* out) {
    // Each hex nibble becomes one decimal digit. For example, 0x1234 gives 1×1000 + 2×100 + 3×10 +
    // 4 = 1234. Bits above the low 16 are ignored.
    f_init.print(" %s=(((ti1&0x0000f000)>>12)*1000)+(((ti1&0x00000f00)>>8)*100)+(((ti1&0x000000f0)>>4)*10)+(((ti1&"
                 "0x0000000f))*1);\n",
                 out);
  };
  // Each revision read reuses ti1, so each decode must follow its own read before the next read
  // overwrites it.
  f_init.print(" Fpga_FROM_Read(0x0, (uint8*)&ti1,4);\n");
  decode(fv(b, "MAIN_REV"));
  f_init.print(" Fpga_FROM_Read(0x4,(uint8*) &ti1,4);\n");
  decode(fv(b, "MINOR_REV"));
  f_init.print(" Fpga_FROM_Read(0x8, (uint8*)&ti1,4);\n");
  decode(fv(b, "MAJOR_REV"));
  // These fields are read raw, four bytes each, straight into the outputs.
  f_init.print(" Fpga_FROM_Read(0xC, (uint8*)&%s,4);\n", fv(b, "PROD_ID"));
  f_init.print(" Fpga_FROM_Read(0x10,(uint8*) &%s,4);\n", fv(b, "FCLK_FREQ"));
  f_init.print(" Fpga_FROM_Read(0x14,(uint8*) &%s,4);\n", fv(b, "HW_BD_REV"));
  // Each 16-byte description is read first, and FixString is then applied to the same buffer.
  f_init.print(" Fpga_FROM_Read(0x60,(uint8*) &%s,16);\n", fv(b, "HW_DESC"));
  f_init.print(" Fpga_FROM_Read_FixString((uint8*)&%s,16);\n", fv(b, "HW_DESC"));
  f_init.print(" Fpga_FROM_Read(0x70,(uint8*) &%s,16);\n", fv(b, "GATE_DESC"));
  f_init.print(" Fpga_FROM_Read_FixString((uint8*)&%s, 16);\n", fv(b, "GATE_DESC"));
  // Simulate mode stops here, so steps 2 to 4 and the histogram loads are not written.
  if (simulate_mode) return;

  // 2. The re-flash request on the rising edge of REQ_REFLASH.
  out_file& f = *f_code;
  const char* req = fv(b, "REQ_REFLASH");
  const char* tmp = fv(b, "REQ_TMP");
  // REQ_TMP remembers that the request has been seen, so FPGATrigReset is set once per rising
  // edge. REQ_TMP is cleared once REQ_REFLASH is FALSE.
  f.print(" if((%s==TRUE)&&(%s==FALSE))\n", req, tmp);
  f.print(" {\n");
  f.print("    %s=TRUE;\n", tmp);
  f.print("    FPGATrigReset = TRUE;\n");
  f.print(" }\n");
  f.print(" if(%s==FALSE)\n", req);
  f.print(" {\n");
  f.print("    %s=FALSE;\n", tmp);
  f.print(" }\n");
  f.print(" %s=FPGAResetState;\n", fv(b, "FPGA_REFLASH"));

  // 3. The retention estimate; a retention used up requests the re-flash.
  f.print(" {\n");
  f.print("    rtB_Calculation_ATMain_3Stack  Actual_Calculation;\n");
  f.print("    rtB_Calculation_ATMain_3Stack_g Estimated_Calculation;\n");
  // The same call with pass 1 gives RET_HOURS and with pass 2 gives RET_PERCENT, both taken from
  // PassOutput.
  f.print("    ATMain_3Stack_Calculation(TRUE,(const uint32_T*)FPGATempHist,s_r32TempModifierArr, "
          "s_r32ActelTotalLife,&Actual_Calculation, 1);\n");
  f.print("    %s=Actual_Calculation.PassOutput;\n", fv(b, "RET_HOURS"));
  f.print("    ATMain_3Stack_Calculation(TRUE, (const uint32_T*)FPGATempHist,s_r32TempModifierArr, "
          "s_r32ActelTotalLife,&Actual_Calculation, 2);\n");
  f.print("    %s=Actual_Calculation.PassOutput;\n", fv(b, "RET_PERCENT"));
  // The estimate at TEST_TEMP, cast to int16, gives EST_HOURS on pass 1 and EST_PERCENT on pass 2,
  // both from PassPercent.
  for (int pass = 1; pass <= 2; ++pass) {
    f.print("    ATMain_3Stack_Calculation_b(TRUE, (const uint32_T*)FPGATempHist , (int16_T)%s, "
            "s_s16ActelTempRegionArr, s_r32TempModifierArr,s_r32ActelTotalLife, &Estimated_Calculation, %d);\n",
            fv(b, "TEST_TEMP"), pass);
    f.print("    %s=Estimated_Calculation.PassPercent;\n", fv(b, pass == 1 ? "EST_HOURS" : "EST_PERCENT"));
  }
  // The FPGAResetState test keeps a used-up retention from requesting again while a re-flash is
  // already in progress.
  f.print("    if((%s<=0)&&(FPGAResetState==FALSE))\n", fv(b, "RET_HOURS"));
  f.print("    {\n");
  f.print("       FPGATrigReset = TRUE;\n");
  f.print("    }\n");
  f.print(" }\n");

  // 4. Both histograms hold their stored values from the start.
  f_init.print(" TemperatureHistogram_ElectronicsTempHistory_Get(NULL,0,(uint32_T*)TempHist, 13);\n");
  f_init.print(" ActelFPGAFlashRetention_FPGAFlashRetention_Get(NULL, 0,(uint32_T*)FPGATempHist, 13,NULL,0,NULL);\n");
}

// A transfer runs once per rising edge of TRIGGER, with BYTES (at most 4)
// bytes at the end of the 32-bit word ti1.
void gen_spi_rd(ust_block* b) {
  // The password is requested before the device check, so it is requested even for devices outside
  // 3 to 8, which produce no code.
  ask_spi_password_once(b);
  const int device = spi_device(b);
  if (device < 3 || device > 8) return;
  // The UEGO and RTD devices read from the register's own bytes, by address:
  // a constant register has none.
  if (device >= 6)
    if (const ust_fld* r = find_block_field(b, "REGISTER"); r && is_constant_value(*r))
      refuse_field_value(b, *r, why_address_taken);
  out_file& f = *f_code;
  const char* reg = fv(b, "REGISTER");
  const char* bytes = fv(b, "BYTES");
  // TRIG_NEXT is cleared on each pass and set only in the pass that performs a transfer, so it
  // forms a one-pass pulse.
  f.print(" %s=FALSE;\n", fv(b, "TRIG_NEXT"));
  // A BYTES value above 4 skips the transfer. TRIG_TMP turns a held TRIGGER into a single edge.
  f.print(" if((%s&&!%s)&&(%s<=4))\n", fv(b, "TRIGGER"), fv(b, "TRIG_TMP"), bytes);
  f.print(" {\n");
  f.print("    %s=%s;\n", fv(b, "TRIG_TMP"), fv(b, "TRIGGER"));
  // Zeroing ti1 leaves any bytes that are not read at 0 in RETURN.
  f.print("    ti1=0;\n");
  switch (device) {
    case 3:
      // FPGA and aux reads fill ti1 from its first byte. In simulate mode devices 4 and 5 print no
      // read, so RETURN gets 0.
      f.print("    Fpga_Reg_Read((uint16)%s , (uint8*) &ti1, %s);\n", reg, bytes);
      break;
    case 4:
      if (!simulate_mode) f.print("    Aux_C_Reg_Read((uint16)%s , (uint8*) &ti1, %s);\n", reg, bytes);
      break;
    case 5:
      if (!simulate_mode) f.print("    Aux_D_Reg_Read((uint16)%s , (uint8*) &ti1, %s);\n", reg, bytes);
      break;
    case 6:
      // The offset 4 - BYTES selects the last BYTES bytes of both REGISTER and ti1. BYTES 2 uses
      // bytes 2 and 3.
      f.print("    Uego1_Reg_Read((uint8*)(((uint8*)&%s)+(4-%s)),(uint8*)(((uint8*)&ti1)+(4-%s)), %s);\n", reg, bytes,
              bytes, bytes);
      break;
    case 7:
      f.print("    Uego2_Reg_Read((uint8*)(((uint8*)&%s)+(4-%s)),(uint8*)(((uint8*)&ti1)+(4-%s)), %s);\n", reg, bytes,
              bytes, bytes);
      break;
    default:
      // The default branch handles device 8, the only value left after the range test.
      f.print("    RTD_TC_Reg_Read((uint8*)(((uint8*)&%s)+(4-%s)),(uint8*)(((uint8*)&ti1)+(4-%s)), %s);\n", reg, bytes,
              bytes, bytes);
      break;
  }
  f.print("    %s=ti1;\n", fv(b, "RETURN"));
  f.print("    %s=TRUE;\n", fv(b, "TRIG_NEXT"));
  f.print(" }\n");
  // Clearing TRIG_TMP once TRIGGER is FALSE arms the next rising edge.
  f.print(" if(!%s)\n", fv(b, "TRIGGER"));
  f.print(" %s=FALSE;\n", fv(b, "TRIG_TMP"));
}

// Unlike the read, the write places no restriction on a constant REGISTER. Devices outside 3 to 8
// produce nothing.
void gen_spi_wr(ust_block* b) {
  ask_spi_password_once(b);
  const int device = spi_device(b);
  if (device < 3 || device > 8) return;
  out_file& f = *f_code;
  const char* reg = fv(b, "REGISTER");
  const char* bytes = fv(b, "BYTES");
  const char* status = fv(b, "STATUS");
  f.print("    %s=FALSE;\n", fv(b, "TRIG_NEXT"));
  f.print(" if((%s&&!%s)&&(%s<=4))\n", fv(b, "TRIGGER"), fv(b, "TRIG_TMP"), bytes);
  f.print(" {\n");
  f.print("    %s=%s;\n", fv(b, "TRIG_TMP"), fv(b, "TRIGGER"));
  // DATA is loaded into ti1, and the write sends its last BYTES bytes.
  f.print("    ti1=%s;\n", fv(b, "DATA"));
  switch (device) {
    case 3:
      f.print("    %s=Fpga_Reg_Write((uint16)%s , (uint8*) (((uint8*)&ti1)+(4-%s)), %s);\n", status, reg, bytes, bytes);
      break;
    case 4:
      // Aux writes start at byte 3 whatever BYTES is. In simulate mode nothing is printed and
      // STATUS keeps its value.
      if (!simulate_mode)
        f.print("    %s=Aux_C_Reg_Write((uint16)%s , (uint8*) (((uint8*)&ti1)+(3)), %s);\n", status, reg, bytes);
      break;
    case 5:
      if (!simulate_mode)
        f.print("    %s=Aux_D_Reg_Write((uint16)%s , (uint8*) (((uint8*)&ti1)+(3)), %s);\n", status, reg, bytes);
      break;
    case 6:
      f.print("    %s=Uego1_Reg_Write( (uint8*) (((uint8*)&ti1)+(4-%s)), %s);\n", status, bytes, bytes);
      break;
    case 7:
      f.print("    %s=Uego2_Reg_Write( (uint8*) (((uint8*)&ti1)+(4-%s)), %s);\n", status, bytes, bytes);
      break;
    default:
      f.print("    %s=RTD_TC_Reg_Write( (uint8*) (((uint8*)&ti1)+(4-%s)), %s);\n", status, bytes, bytes);
      break;
  }
  f.print("    %s=TRUE;\n", fv(b, "TRIG_NEXT"));
  f.print(" }\n");
  f.print(" if(!%s)\n", fv(b, "TRIGGER"));
  f.print(" {\n");
  f.print("    %s=FALSE;\n", fv(b, "TRIG_TMP"));
  f.print(" }\n");
}

// The temperature histogram reads TempHist and the FPGA retention histogram reads FPGATempHist.
// The aux card has two speed filters and the main card four.
void gen_zeph_temp_hist(ust_block* b) { histogram(b, "TempHist"); }
void gen_fpga_ret_hist(ust_block* b) { histogram(b, "FPGATempHist"); }
void gen_aux_ss_df(ust_block* b) { speed_filters(b, false, 2); }
void gen_main_ss_df(ust_block* b) { speed_filters(b, true, 4); }
