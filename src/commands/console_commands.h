// The console commands of the main window.
#pragma once

int CMD_DUMPCART();
