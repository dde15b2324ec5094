// What the RAM Cart tests share: images, a program directory with the loader plugins and dump
// plugins, writable cartridges in the slot, a load and a dump of the slot.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/console_commands.h"
#include "dialogs/status_window.h"
#include "harness.h"
#include "link/io.h"
#include "platform/bridge/bridge.h"
#include "platform/sys/clock.h"
#include "state/catalogue.h"
#include "state/settings.h"
#include "vcon/cartridge.h"
#include "vcon/writable_cartridge.h"

namespace ramcart_test {

using Bytes = std::vector<uint8_t>;

// The loaders' rows in the built-in category.
enum LoaderRow { kKetra, kDovetta, kPellan, kTrelliqLite, kTrelliq, kSorvan, kNollet };

// The dump plugins' rows in the test catalogue.
enum DumpRow { kDumpNrom, kDumpCnrom, kDumpUnrom, kDumpMmc1, kDumpRawUnrom };

struct Shape {
    int mapper;
    int prg16;  // 16 KiB banks in the header
    int chr8;   // 8 KiB banks in the header
    bool vertical = false;
};

// An iNES image whose data bytes all differ from their neighbours, so that a wrong bank shows.
// `dataBytes` >= 0 cuts (or pads with a pattern) the data after the header to that length.
inline Bytes Image(const Shape& s, uint32_t seed = 1, long dataBytes = -1) {
    Bytes image =
        harness::Ines{.prg16 = s.prg16, .chr8 = s.chr8, .mapper = s.mapper, .vertical = s.vertical}
            .Header();
    const size_t bytes = dataBytes >= 0 ? static_cast<size_t>(dataBytes)
                                        : static_cast<size_t>(s.prg16) * 0x4000 +
                                              static_cast<size_t>(s.chr8) * 0x2000;
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < bytes; ++i) {
        x = x * 1103515245u + 12345u;
        image.push_back(static_cast<uint8_t>(x >> 16));
    }
    return image;
}

using harness::Append;
using harness::Repeat;
using harness::Slice;

// Sits between the link and the virtual console: keeps the bytes the host writes on channel A
// (without the console's per-byte records, which a 4 MiB load would make heavy), and can make
// the read that would deliver a given device byte fail as a driver failure.
class Tap : public bridge::Driver {
  public:
    explicit Tap(bridge::Driver& inner) : inner_(inner) {}

    struct Write {
        uint64_t timeUs;
        size_t at;  // index of its first byte in `sent`
        size_t size;
    };
    Bytes sent;
    std::vector<Write> writes;
    uint64_t delivered = 0;           // device bytes read by the host
    std::vector<uint64_t> readTimes;  // when each of them was read
    int64_t failReadAt = -1;          // >= 0: the read that would deliver this device byte fails

    void Clear() {
        sent.clear();
        writes.clear();
    }

    bridge::Status Open(std::string_view description,
                        std::unique_ptr<bridge::Channel>* channel) override {
        std::unique_ptr<bridge::Channel> inner;
        bridge::Status status = inner_.Open(description, &inner);
        if (status == bridge::kOk)
            *channel =
                std::make_unique<Channel>(*this, std::move(inner), description.ends_with("A"));
        return status;
    }

  private:
    class Channel : public bridge::Channel {
      public:
        Channel(Tap& tap, std::unique_ptr<bridge::Channel> inner, bool a)
            : tap_(tap), inner_(std::move(inner)), a_(a) {}
        bridge::Status SetTimeouts(uint32_t r, uint32_t w) override {
            return inner_->SetTimeouts(r, w);
        }
        bridge::Status Read(void* buffer, uint32_t size, uint32_t* transferred) override {
            if (a_ && tap_.failReadAt >= 0) {
                const uint64_t at = static_cast<uint64_t>(tap_.failReadAt);
                if (tap_.delivered >= at) {
                    *transferred = 0;
                    return bridge::kIoError;
                }
                size = static_cast<uint32_t>(std::min<uint64_t>(size, at - tap_.delivered));
            }
            bridge::Status status = inner_->Read(buffer, size, transferred);
            if (a_) {
                tap_.delivered += *transferred;
                tap_.readTimes.insert(tap_.readTimes.end(), *transferred, sys::NowUs());
            }
            return status;
        }
        bridge::Status Write(const void* data, uint32_t size, uint32_t* transferred) override {
            bridge::Status status = inner_->Write(data, size, transferred);
            if (a_ && status == bridge::kOk) {
                const uint8_t* bytes = static_cast<const uint8_t*>(data);
                tap_.writes.push_back({sys::NowUs(), tap_.sent.size(), *transferred});
                tap_.sent.insert(tap_.sent.end(), bytes, bytes + *transferred);
            }
            return status;
        }
        bridge::Status QueueStatus(uint32_t* rx) override { return inner_->QueueStatus(rx); }
        bridge::Status ModemStatus(uint32_t* status) override {
            return inner_->ModemStatus(status);
        }
        bridge::Status Purge(uint32_t mask) override { return inner_->Purge(mask); }
        bridge::Status SetRts() override { return inner_->SetRts(); }
        bridge::Status ClrRts() override { return inner_->ClrRts(); }
        bridge::Status SetDtr() override { return inner_->SetDtr(); }
        bridge::Status ClrDtr() override { return inner_->ClrDtr(); }
        bridge::Status SetCartridgeMirroring(bool vertical) override {
            return inner_->SetCartridgeMirroring(vertical);
        }

      private:
        Tap& tap_;
        std::unique_ptr<bridge::Channel> inner_;
        bool a_;
    };
    bridge::Driver& inner_;
};

// The upload and start of one plugin: load frame, code block, run frame.
constexpr size_t kUploadAndStart = 5 + 1024 + 5;

// A harness with the loader plugins, the dump plugins, a catalogue and the link open through a
// tap.
class RamCartBench {
  public:
    RamCartBench() {
        h.UseOutputFolders();
        SaveCRC = SaveFiles = MakeUnif = 0;
        h.WriteCatalogue(7, {{"*", "-", "0", "Dumpers"},
                             {"NES-NROM", "dump_nrom.bin", "0", "NROM"},
                             {"NES-CNROM", "dump_cnrom.bin", "3", "CNROM"},
                             {"NES-UNROM", "dump_unrom.bin", "2", "UNROM"},
                             {"NES-SNROM", "dump_mmc1.bin", "1", "MMC1"},
                             {"RAW-UNROM", "dump_unrom.bin", "999", "raw"},
                             {"*", "-", "0", "end"}});
        built = BuildCatalogue(h.PathOf("mappers.dat"), nullptr);
        h.WritePlugin("clear.bin", "clear");
        for (const char* tag : {"dump_nrom", "dump_cnrom", "dump_unrom", "dump_mmc1", "ketra",
                                "dovetta", "pellan", "tqlite", "tq", "sorvan", "nollet17"})
            h.WritePlugin(std::string(tag) + ".bin", tag);
        h.console().RecordDataBytes(false);
        bridge::SetDriver(&tap);
        opened = OpenPort() == 1;
    }

    // A writable cartridge of this kind in the slot; its board.
    vcon::WritableBoard& Slot(const std::string& kind) {
        std::string error;
        auto cart = vcon::MakeSlotCartridge(kind, &error);
        EXPECT_TRUE(cart) << error;
        h.console().InsertCartridge(std::move(cart));
        return *vcon::WritableIn(h.console());
    }
    vcon::WritableBoard* Board() { return vcon::WritableIn(h.console()); }

    std::string PutImage(const Bytes& image, const std::string& name = "game.nes") {
        h.WriteFile("Finished/" + name, std::string(image.begin(), image.end()));
        return name;
    }

    // Picks the loader and the image; what else the load asks is scripted by the caller.
    void ScriptLoad(int row, const std::string& file) {
        h.ChoosePlugin(0, row);
        h.AnswerFile(file);
    }

    int RamCart() {
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_RAMCART(); }));
        return result;
    }

    // The bytes sent to the plugin after the one upload and start of this load.
    Bytes Payload() {
        return tap.sent.size() < kUploadAndStart
                   ? Bytes{}
                   : Bytes(tap.sent.begin() + kUploadAndStart, tap.sent.end());
    }

    // Dump Cart of the slot: the .nes it writes, or for the raw-only dumper the raw PRG file.
    Bytes DumpSlot(int dumpRow) {
        for (const char* f : {"Finished/dump.nes", "Parts/dump.prg", "Chars/dump.chr"})
            std::remove(h.PathOf(f).c_str());
        h.ChoosePlugin(0, dumpRow);
        h.AnswerPrompt("dump");
        h.PressStatusOk();
        int result = -1;
        EXPECT_TRUE(h.Run([&] { result = CMD_DUMPCART(); }));
        EXPECT_EQ(result, 1);
        const std::string s =
            h.ReadFile(dumpRow == kDumpRawUnrom ? "Parts/dump.prg" : "Finished/dump.nes");
        return Bytes(s.begin(), s.end());
    }

    // The boxes of others than the loader itself (the link's).
    std::vector<harness::Box> LinkBoxes() const {
        std::vector<harness::Box> out;
        for (const harness::Box& box : h.Boxes())
            if (box.caption != "USB Korvane - RAM Cart") out.push_back(box);
        return out;
    }

    // Device programs started, in order.
    std::vector<std::string> Programs() {
        std::vector<std::string> out;
        for (const auto& r : h.console().Log())
            if (r.kind == vcon::Record::ProgramStart) out.push_back(r.text);
        return out;
    }

    void Forget() {
        h.user().ClearEvents();
        h.console().ClearLog();
        tap.Clear();
    }

    harness::Harness h;
    Tap tap{h.console()};
    bool built = false;
    bool opened = false;
};

}  // namespace ramcart_test
