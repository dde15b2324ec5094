/*
 * Edits the 15 instruments of a VRC7 patch file in a modal dialog and plays the one on screen
 * through a plugin on the console. CMD_VRC7REGS reads the set into `instdata`, starts the plugin,
 * then runs the dialog with the file still open. Row 0 of `instdata` is the working patch:
 * UpdateInstrument fills it from the controls, Play and Stop send it, and SelectInstrument stores
 * it in its own row before it loads another. Edits therefore reach rows 1-15 only through
 * SelectInstrument, which Save calls before it writes.
 */
#include "commands/c_vrc7regs.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/console_commands.h"
#include "dialogs/prompts.h"
#include "dialogs/status_window.h"
#include "link/batch.h"
#include "link/io.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ptr.h"
#include "platform/sys/files.h"
#include "state/settings.h"

using namespace ui;
using namespace vrc7_ids;
using namespace vrc7;

namespace {

constexpr const char* kCaption = "VRC7 Register Tuner";
constexpr int kRecordBytes = 8;
constexpr int kSetBytes = 16 * kRecordBytes;
constexpr uint8_t kOctaveBits = 0x07;
constexpr uint8_t kCustomBit = 0x80;
constexpr uint8_t kBuiltInBit = 0x40;
// 0xC4 is both channel bits (0x80 and 0x40) plus octave 4; Init ticks both channel boxes to agree
// with it.
constexpr uint8_t kInitialOct = 0xC4;

// The instrument set, open for update while the dialog runs.
FilePtr data;

}  // namespace

namespace vrc7 {
// Row 0 is the working patch, rows 1-15 the instruments as they will be saved.
uint8_t instdata[16][8] = {};
// 0 means that no instrument is selected yet, so SelectInstrument has nothing to store back.
uint8_t inst = 0;
// Sent as one byte by Play: the octave in bits 0-2, the built-in channels in bit 6, the custom
// ones in bit 7. It is not part of the file, so changing it does not count as an edit.
uint8_t oct = kInitialOct;
// Set by Modified, cleared by Init and by a successful Save; while it is set, Exit asks first.
int changed = 0;
std::string filename;

void ResetState() {
    std::memset(instdata, 0, sizeof instdata);
    inst = 0;
    oct = kInitialOct;
    changed = 0;
    filename.clear();
    data.reset();
}
}  // namespace vrc7

namespace {

// A slider that edits a field of the patch: `width` bits of byte `byte` from bit `shift`. Its
// value is shown in the box with the next id.
struct SliderField {
    int id;
    int byte;
    int shift;
    int width;
};
// No two entries may claim the same bit, since each is written back on its own. Byte 3, for
// instance, is shared by the carrier's key scale (bits 6-7), the feedback (bits 0-2) and the two
// waveform bits, 3 and 4.
constexpr SliderField kSliders[] = {
    {kModMultiplier, 0, 0, 4},   {kCarMultiplier, 1, 0, 4},   {kModKeyScale, 2, 6, 2},
    {kModVolume, 2, 0, 5},       {kCarKeyScale, 3, 6, 2},     {kFeedback, 3, 0, 3},
    {kModAttack, 4, 4, 4},       {kModDecay, 4, 0, 4},        {kCarAttack, 5, 4, 4},
    {kCarDecay, 5, 0, 4},        {kModSustainLevel, 6, 4, 4}, {kModRelease, 6, 0, 4},
    {kCarSustainLevel, 7, 4, 4}, {kCarRelease, 7, 0, 4},
};

// A check box or the "Half Sine" radio of a waveform: one bit.
struct BitField {
    int id;
    int byte;
    int bit;
};
constexpr BitField kBits[] = {
    {kModTremolo, 0, 7}, {kModVibrato, 0, 6}, {kModSustain, 0, 5}, {kModKsr, 0, 4},
    {kCarTremolo, 1, 7}, {kCarVibrato, 1, 6}, {kCarSustain, 1, 5}, {kCarKsr, 1, 4},
};
struct Waveform {
    int fullSine;
    int halfSine;
    int bit;  // of byte 3
};
constexpr Waveform kWaveforms[] = {{kCarFullSine, kCarHalfSine, 4},
                                   {kModFullSine, kModHalfSine, 3}};

// The field's bits in place within its byte: width 2 at shift 6 gives 3 << 6 = 0xC0.
uint8_t Mask(const SliderField& f) {
    return static_cast<uint8_t>(((1 << f.width) - 1) << f.shift);
}

// Null for the instrument and octave sliders, which choose what is played and are no field of the
// patch.
const SliderField* SliderOf(int id) {
    for (const SliderField& f : kSliders)
        if (f.id == id) return &f;
    return nullptr;
}

// Separates the buttons that edit the patch from the channel boxes, which change only `oct`.
bool IsPatchButton(int id) {
    for (const BitField& b : kBits)
        if (b.id == id) return true;
    for (const Waveform& w : kWaveforms)
        if (w.fullSine == id || w.halfSine == id) return true;
    return false;
}

void ShowNumber(Window w, int id, int value) {
    SetText(w, id, std::to_string(value));
}

// Each control of a group at `x`: a label, its slider and the slider's box on one row.
void SliderRow(std::vector<ControlTemplate>& c, int x, int y, const char* label, int id) {
    c.push_back({-1, ControlKind::Label, label, x + 6, y + 3, 40, 8});
    c.push_back({id, ControlKind::Slider, "", x + 46, y, 84, 14});
    // The box must take the slider's id plus 1, because UpdateInstrument shows the value there.
    c.push_back({id + 1, ControlKind::ReadOnlyText, "", x + 132, y + 1, 16, 12, kBorder});
}

// Both groups rely on ids that run on from the group's Tremolo box in one order: four check boxes,
// three sliders, two radio buttons, four sliders. A slider uses up two ids, its own and its box's,
// hence the steps of 2. The slot at `base + 8` is the feedback in the carrier's group and the
// volume in the modulator's.
void Group(std::vector<ControlTemplate>& c, int x, const char* title, bool carrier) {
    const int base = carrier ? kCarTremolo : kModTremolo;
    c.push_back({-1, ControlKind::GroupBox, title, x, 42, 154, 152});
    c.push_back({base, ControlKind::CheckBox, "Tremolo", x + 6, 54, 50, 10});
    c.push_back({base + 1, ControlKind::CheckBox, "Vibrato", x + 60, 54, 50, 10});
    c.push_back({base + 2, ControlKind::CheckBox, "Sustain", x + 6, 66, 50, 10});
    c.push_back({base + 3, ControlKind::CheckBox, "KSR", x + 60, 66, 50, 10});
    SliderRow(c, x, 80, "Multiplier:", base + 4);
    SliderRow(c, x, 94, "Key Scale:", base + 6);
    SliderRow(c, x, 108, carrier ? "Feedback:" : "Volume:", base + 8);
    c.push_back({base + 10, ControlKind::RadioButton, "Full Sine", x + 6, 123, 60, 10});
    c.push_back({base + 11, ControlKind::RadioButton, "Half Sine", x + 70, 123, 60, 10});
    SliderRow(c, x, 137, "Attack:", base + 12);
    SliderRow(c, x, 151, "Decay:", base + 14);
    SliderRow(c, x, 165, "Sustain:", base + 16);
    SliderRow(c, x, 179, "Release:", base + 18);
}

DialogTemplate MakeTemplate() {
    DialogTemplate t{kResource, "VRC7 Tuner", 328, 200, "MS Sans Serif", 8, kTitleBar | kSystemMenu,
                     {}};
    auto& c = t.controls;
    c.push_back({-1, ControlKind::Label, "Instrument:", 7, 9, 44, 8});
    c.push_back({kInstrument, ControlKind::Slider, "", 52, 6, 96, 14});
    c.push_back({kInstrumentBox, ControlKind::ReadOnlyText, "", 150, 7, 18, 12, kBorder});
    c.push_back({-1, ControlKind::Label, "Octave:", 178, 9, 28, 8});
    c.push_back({kOctave, ControlKind::Slider, "", 208, 6, 90, 14});
    c.push_back({kOctaveBox, ControlKind::ReadOnlyText, "", 300, 7, 18, 12, kBorder});
    c.push_back({-1, ControlKind::Label, "Channels:", 7, 26, 36, 8});
    c.push_back({kCustom, ControlKind::CheckBox, "Custom", 46, 25, 46, 10});
    c.push_back({kBuiltIn, ControlKind::CheckBox, "Built-in", 94, 25, 50, 10});
    c.push_back({kPlay, ControlKind::Button, "&Play", 150, 23, 40, 14});
    c.push_back({kStop, ControlKind::Button, "&Stop", 193, 23, 40, 14});
    c.push_back({kSave, ControlKind::Button, "Save", 236, 23, 40, 14});
    c.push_back({kExit, ControlKind::DefaultButton, "E&xit", 279, 23, 40, 14});
    Group(c, 7, "Carrier", true);
    Group(c, 167, "Modulator", false);
    return t;
}

void SetRanges(Window w) {
    // Starts at 1 because row 0 is the working patch, not an instrument.
    SetRange(w, kInstrument, 1, 15);
    SetRange(w, kOctave, 0, 7);
    for (const SliderField& f : kSliders) SetRange(w, f.id, 0, (1 << f.width) - 1);
}

// For edits of the patch only. The edit lands in row 0; the instrument's own row follows at the
// next SelectInstrument.
void Modified(Window w) {
    changed = 1;
    Enable(w, kSave, true);
    UpdateInstrument(w);
}

// The message's head and the working patch: 0x55, 0xAA, registers $00-$07. Nothing is read
// back; a failed write has shown its box, and the dialog stays.
void SendPatch() {
    WriteByte(0x55);
    WriteByte(0xAA);
    for (uint8_t b : instdata[0]) WriteByte(b);
}

void Play() {
    WriteBatch batch;
    SendPatch();
    // `inst` is 1-15 once the dialog is up, so this byte cannot be mistaken for the 0xFF that Stop
    // sends in the same place.
    WriteByte(inst);
    WriteByte(oct);
}

void Stop() {
    WriteBatch batch;
    SendPatch();
    WriteByte(0xFF);
}

// Instruments 1-15 into bytes 8-127 of the file; record 0 and anything after byte 127 stay.
bool Save(Window w) {
    // Selecting the current instrument again stores the working patch in its row; without this the
    // latest edits would be missing from the write.
    SelectInstrument(w, inst);
    // The flush belongs to the test: a write may fail only when the buffered bytes go out, and the
    // set must not count as saved before that.
    bool ok = data && fseek(data.get(), kRecordBytes, SEEK_SET) == 0 &&
              fwrite(instdata[1], 1, kSetBytes - kRecordBytes, data.get()) ==
                  static_cast<size_t>(kSetBytes - kRecordBytes) &&
              fflush(data.get()) == 0;
    // Besides moving to the start, this clears the stream's error mark after a failed write, so
    // the user can try again.
    if (data) rewind(data.get());
    if (!ok) {
        // Nothing is marked saved: the edits stay, and leaving still asks.
        MessageBox(w, "Failed to save instrument data!", kCaption, BoxKind::Error);
        return false;
    }
    Enable(w, kSave, false);
    changed = 0;
    return true;
}

// Shared by the Exit button and the window's close box. Any answer but Yes leaves the dialog open
// with the edits intact.
void Exit(Window w) {
    if (changed &&
        MessageBox(w, "Really discard changes?", kCaption, BoxKind::YesNo) != Answer::Yes)
        return;
    EndDialog(w, 1);
}

}  // namespace

const DialogTemplate& Vrc7TunerTemplate() {
    static const DialogTemplate t = MakeTemplate();
    return t;
}

// Rebuilds the working patch from the controls and refreshes the number boxes. It does not touch
// `changed`, so SelectInstrument can call it without marking an edit.
void UpdateInstrument(Window w) {
    uint8_t* patch = instdata[0];
    for (const SliderField& f : kSliders) {
        const int value = Position(w, f.id);
        // Only the field's own bits are replaced: with byte 2 at 0x25, a modulator key scale of 2
        // gives (0x25 & 0x3F) | 0x80 = 0xA5, and the volume of 5 and bit 5 stay.
        patch[f.byte] =
            static_cast<uint8_t>((patch[f.byte] & ~Mask(f)) | ((value << f.shift) & Mask(f)));
        ShowNumber(w, f.id + 1, value);
    }
    for (const BitField& b : kBits) {
        const uint8_t bit = static_cast<uint8_t>(1 << b.bit);
        patch[b.byte] =
            static_cast<uint8_t>(IsChecked(w, b.id) ? patch[b.byte] | bit : patch[b.byte] & ~bit);
    }
    // If neither radio button is checked, the bit keeps its value.
    for (const Waveform& wave : kWaveforms) {
        const uint8_t bit = static_cast<uint8_t>(1 << wave.bit);
        if (IsChecked(w, wave.halfSine))
            patch[3] |= bit;
        else if (IsChecked(w, wave.fullSine))
            patch[3] = static_cast<uint8_t>(patch[3] & ~bit);
    }
    // Bit 5 of bytes 2 and 3 has no control: the working patch keeps it.
}

// Stores the working patch, then loads instrument `n` into it and the controls. `n` is clamped to
// 1-15, which protects row 0 and the array's end.
void SelectInstrument(Window w, int n) {
    if (n < 1) n = 1;
    if (n > 15) n = 15;
    // Must come before `inst` changes and before row 0 is overwritten, or the edits would go to
    // the wrong row or be lost.
    if (inst != 0) memcpy(instdata[inst], instdata[0], kRecordBytes);
    inst = static_cast<uint8_t>(n);
    // The working patch becomes the record as a whole, so the bits without a control are the
    // record's own and go back into it unchanged.
    memcpy(instdata[0], instdata[n], kRecordBytes);
    const uint8_t* patch = instdata[0];
    // The reverse of the packing in UpdateInstrument: 0xA5 in byte 2 shows as key scale 2 and
    // volume 5.
    for (const SliderField& f : kSliders)
        SetPosition(w, f.id, (patch[f.byte] & Mask(f)) >> f.shift);
    for (const BitField& b : kBits) SetChecked(w, b.id, (patch[b.byte] >> b.bit) & 1);
    for (const Waveform& wave : kWaveforms) {
        const bool half = (patch[3] >> wave.bit) & 1;
        SetChecked(w, wave.fullSine, !half);
        SetChecked(w, wave.halfSine, half);
    }
    // Needs every control set first, since it reads them all back into the patch; a control still
    // showing the previous instrument would spoil the new one.
    UpdateInstrument(w);
    ShowNumber(w, kInstrumentBox, n);
}

bool DLG_VRC7Tuner(Window window, const Message& message) {
    switch (message.kind) {
        case MsgKind::Init:
            SetRanges(window);
            // `inst` outlives the dialog. Left at its old value, it would make SelectInstrument
            // store row 0, now the file's first record, over that instrument.
            inst = 0;
            SelectInstrument(window, 1);
            SetPosition(window, kInstrument, 1);
            oct = kInitialOct;
            SetPosition(window, kOctave, oct & kOctaveBits);
            ShowNumber(window, kOctaveBox, oct & kOctaveBits);
            SetChecked(window, kCustom, true);
            SetChecked(window, kBuiltIn, true);
            Enable(window, kSave, true);
            // Also drops the mark left by an earlier run whose edits were discarded.
            changed = 0;
            return true;
        case MsgKind::Command: {
            const int id = message.control;
            if (message.notification == kSliderMoved) {
                const int position = Position(window, id);
                if (id == kInstrument) {
                    SelectInstrument(window, position);
                } else if (id == kOctave) {
                    // The channel bits are kept: 0xC4 with the slider at 2 becomes 0xC2.
                    oct = static_cast<uint8_t>((oct & (kCustomBit | kBuiltInBit)) |
                                               (position & kOctaveBits));
                    ShowNumber(window, kOctaveBox, position);
                } else if (SliderOf(id)) {
                    Modified(window);
                }
                return true;
            }
            if (message.notification != kClicked) return true;
            if (IsPatchButton(id)) {
                // A waveform's two radio buttons are one choice, whatever the backend did.
                for (const Waveform& wave : kWaveforms) {
                    if (id == wave.fullSine || id == wave.halfSine) {
                        SetChecked(window, wave.fullSine, id == wave.fullSine);
                        SetChecked(window, wave.halfSine, id == wave.halfSine);
                    }
                }
                Modified(window);
                return true;
            }
            switch (id) {
                case kCustom:
                case kBuiltIn: {
                    const uint8_t bit = id == kCustom ? kCustomBit : kBuiltInBit;
                    // Takes effect at the next Play. Clearing "Built-in" turns 0xC4 into 0x84.
                    oct = static_cast<uint8_t>(IsChecked(window, id) ? oct | bit : oct & ~bit);
                    return true;
                }
                case kPlay:
                    Play();
                    return true;
                case kStop:
                    Stop();
                    return true;
                case kSave:
                    Save(window);
                    return true;
                case kExit:
                    Exit(window);
                    return true;
                default:
                    return true;
            }
        }
        case MsgKind::Close:
            Exit(window);
            return true;
        case MsgKind::Destroy:
            return true;
    }
    return false;
}

int CMD_VRC7REGS() {
    if (!PromptFile(topHWnd, {{"VRC7 Instrument Data (*.bin)", "*.bin"}}, &filename, nullptr,
                    Path_MAIN.c_str(), "Please select an instrument set...", "bin", 0))
        return 0;
    // "r+b" opens the file for update without truncating it, which Save needs, as it rewrites only
    // part of it.
    data.reset(sys::IsRegularFile(filename) ? fopen(filename.c_str(), "r+b") : nullptr);
    if (!data) {
        MessageBox(topHWnd, "Failed to open instrument data!", kCaption, BoxKind::Error);
        return 0;
    }
    // What a short file does not hold starts as zeros, not as the last set's instruments.
    memset(instdata, 0, sizeof instdata);
    // A short file is accepted: 64 bytes fill rows 0-7 and leave 8-15 zero. The end-of-file mark
    // is cleared because the stream stays in use, and the first Save extends such a file to 128
    // bytes.
    if (fread(instdata, 1, kSetBytes, data.get()) < static_cast<size_t>(kSetBytes))
        clearerr(data.get());
    rewind(data.get());

    // Every failure after the file is opened goes through here, so that neither the status window
    // nor the file stays open.
    auto fail = [] {
        CloseStatus();
        data.reset();
        return 0;
    };
    OpenStatus(topHWnd);
    StatusText("Resetting USB Korvane...");
    ResetNES(0);
    StatusText("Loading plugin...");
    if (!LoadPlugin("regtest.bin")) return fail();
    sys::Sleep(100);
    StatusText("Initializing plugin...");
    if (!RunCode()) return fail();
    sys::Sleep(100);
    CloseStatus();
    intptr_t result = RunModal(Vrc7TunerTemplate(), topHWnd, DLG_VRC7Tuner);
    // Only now may the file be closed, as Save writes through it while the dialog runs.
    data.reset();
    ResetNES(0);
    // Exit ends the dialog with 1 whether the edits were saved or discarded; any other result
    // counts as a failure.
    return result == 1 ? 1 : 0;
}
