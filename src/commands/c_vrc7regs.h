// "VRC7 Tuner": edits a set of fifteen VRC7 instrument patches and plays them through the plugin
// "regtest.bin"; Save writes the instruments back into the set's file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui.h"

// The tuner's state while its dialog runs.
namespace vrc7 {
// Record 0: the working patch the controls edit; records 1-15: the instruments.
extern uint8_t instdata[16][8];
// The instrument being edited (1-15), 0 before the dialog shows one.
extern uint8_t inst;
// Bits 0-2: octave; bit 6: the built-in channel; bit 7: the custom channel.
extern uint8_t oct;
extern int changed;
// The instrument set's path; the file stays open while the dialog runs.
extern std::string filename;
// Back to the state before the first run: no set, no instrument, the first octave.
void ResetState();
}  // namespace vrc7

bool DLG_VRC7Tuner(ui::Window window, const ui::Message& message);
// Keeps the working patch in its record, then shows instrument n.
void SelectInstrument(ui::Window window, int n);
// The working patch from the controls; each slider's value in its box.
void UpdateInstrument(ui::Window window);
const ui::DialogTemplate& Vrc7TunerTemplate();

namespace vrc7_ids {
enum : int {
    kResource = 112,
    kInstrument = 1123,
    kInstrumentBox = 1124,
    kOctave = 1125,
    kOctaveBox = 1126,
    kCustom = 1127,
    kBuiltIn = 1128,
    kPlay = 1129,
    kStop = 1130,
    kSave = 1131,
    kExit = 1,
    // Carrier
    kCarTremolo = 1132,
    kCarVibrato = 1133,
    kCarSustain = 1134,
    kCarKsr = 1135,
    kCarMultiplier = 1136,
    kCarKeyScale = 1138,
    kFeedback = 1140,
    kCarFullSine = 1142,
    kCarHalfSine = 1143,
    kCarAttack = 1144,
    kCarDecay = 1146,
    kCarSustainLevel = 1148,
    kCarRelease = 1150,
    // Modulator
    kModTremolo = 1152,
    kModVibrato = 1153,
    kModSustain = 1154,
    kModKsr = 1155,
    kModMultiplier = 1156,
    kModKeyScale = 1158,
    kModVolume = 1160,
    kModFullSine = 1162,
    kModHalfSine = 1163,
    kModAttack = 1164,
    kModDecay = 1166,
    kModSustainLevel = 1168,
    kModRelease = 1170,
};
}  // namespace vrc7_ids
