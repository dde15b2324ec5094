// The console commands of the main window.
#pragma once

int CMD_DUMPCART();
int CMD_RAMCART();
int CMD_PLAYNSF();
int CMD_REGPLAY();
int CMD_VRC7REGS();
int CMD_PLAYCART();
int CMD_RUNPLUG();
int CMD_WRITEWRAM();
int CMD_FIXGAR();
