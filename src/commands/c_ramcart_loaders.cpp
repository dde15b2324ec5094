// The seven loaders of "RAM Cart": what each one checks in the image and what it sends.
#include <algorithm>
#include <iterator>

#include "commands/c_ramcart.h"

using ramcart::Format;
using ramcart::Header;
using ramcart::Loader;
using ramcart::Plan;
using ramcart::Step;

namespace {

constexpr long kPrgOffset = 16;
constexpr int kPrgBlocks = 16;  // per 16 KiB bank
constexpr int kChrBlocks = 8;   // per 8 KiB bank

long ChrOffset(const Header& h) {
    return kPrgOffset + 16384L * h.PrgBanks();
}

// The CHR line of the RAM carts: `limit` banks at most are sent; returns how many.
int ChrWithin(Plan& p, const Header& h, int limit) {
    if (h.ChrBanks() > limit) {
        p.Line(Format("More than %iKB of CHR ROM data was detected, sending first %iKB only...",
                      8 * limit, 8 * limit));
        return limit;
    }
    p.Line(Format("%iKB CHR ROM data located...", 8 * h.ChrBanks()));
    return h.ChrBanks();
}

void ChrIgnored(Plan& p, const Header& h) {
    if (h.ChrBanks() != 0)
        p.Line(Format("%iKB of CHR ROM data was detected, ignoring...", 8 * h.ChrBanks()));
}

// NROM RAM cartridge: 16 or 32 KiB PRG, at most 8 KiB CHR.
Plan KetraPlan(const Header& h) {
    Plan p;
    int mode = 0;
    if (h.PrgBanks() == 2) {
        p.Line("32KB PRG ROM data located...");
        mode = 0;
    } else if (h.PrgBanks() == 1) {
        p.Line("16KB PRG ROM data located...");
        mode = 1;
    } else {
        p.Refuse("Invalid PRG size, must be 16KB or 32KB!");
        return p;
    }
    const int chr = std::min(h.ChrBanks(), 1);
    if (h.ChrBanks() > 1)
        p.Line("More than 8KB of CHR ROM data was detected, sending first 8KB only...");
    else if (h.ChrBanks() == 1)
        p.Line("8KB CHR ROM data located...");
    else
        p.Line("No CHR ROM data, the cartridge's CHR RAM is left to the game...");
    p.CheckLength();
    if (h.Mapper() != 0) p.AskMapper();

    p.Send(mode);
    p.Say("Sending PRG data...");
    p.Send(h.PrgBanks());
    p.SendData(kPrgOffset, h.PrgBanks() * kPrgBlocks);
    if (chr > 0) {
        p.Say("Sending CHR data...");
        p.SendData(ChrOffset(h), chr * kChrBlocks);
    }
    return p;
}

// CNROM RAM cartridge: 16 or 32 KiB PRG, CHR of 0, 1, 2 or 4 banks (one for an NROM image); CHR
// first, and the game starts after the user has write-protected the cartridge.
Plan DovettaPlan(const Header& h) {
    Plan p;
    if (h.PrgBanks() != 1 && h.PrgBanks() != 2) {
        p.Refuse("Invalid PRG size, must be 16KB or 32KB!");
        return p;
    }
    p.Line(Format("%iKB PRG ROM data located...", 16 * h.PrgBanks()));
    const int limit = h.Mapper() == 0 ? 1 : 4;
    if (h.ChrBanks() <= limit && h.ChrBanks() == 3) {
        p.Refuse(Format("Invalid CHR ROM size (%iKB)!", 8 * h.ChrBanks()));
        return p;
    }
    const int chr = ChrWithin(p, h, limit);
    p.CheckLength();
    if (h.Mapper() != 0 && h.Mapper() != 3) p.AskMapper();

    p.Say("Sending CHR data...");
    p.Send(chr);
    p.SendData(ChrOffset(h), chr * kChrBlocks);
    p.Say("Sending PRG data...");
    p.Send(h.PrgBanks());
    p.SendData(kPrgOffset, h.PrgBanks() * kPrgBlocks);
    p.Then(Step::RunHandshake);
    return p;
}

// UNROM flash cartridge of 256 KiB: the PRG is repeated to fill the chip; CHR is never sent.
Plan PellanPlan(const Header& h) {
    Plan p;
    const int prg = h.PrgBanks();
    if (prg != 1 && prg != 2 && prg != 4 && prg != 8 && prg != 16) {
        p.Refuse("Invalid PRG size, must be an even amount between 16KB and 256KB!");
        return p;
    }
    p.Line(Format("%iKB PRG ROM data located...", 16 * prg));
    ChrIgnored(p, h);
    p.CheckLength();
    if (h.Mapper() != 2) p.AskMapper();

    p.Say("Erasing Flash ROM...");
    p.Then(Step::Erase);
    p.SendData(kPrgOffset, prg * kPrgBlocks, 16 / prg);
    p.Then(Step::Result);
    return p;
}

// The RAM cartridge that configures its mapper. The configuration index of a mapper is its place
// in this list; a mapper outside it, loaded anyway, is taken as MMC1.
struct Configurable {
    int mapper;
    const char* name;
};
constexpr Configurable kConfigurable[] = {
    {0, "NROM"},  {1, "MMC1"},          {2, "UNROM"},  {3, "CNROM"},
    {7, "AxROM"}, {11, "Color Dreams"}, {34, "BNROM"}, {66, "GxROM"},
};

Plan TrelliqLitePlan(const Header& h) {
    Plan p;
    const Configurable* found =
        std::find_if(std::begin(kConfigurable), std::end(kConfigurable),
                     [&](const Configurable& c) { return c.mapper == h.Mapper(); });
    if (found == std::end(kConfigurable)) {
        p.AskMapper();
        found = &kConfigurable[1];
    }
    const int index = static_cast<int>(found - std::begin(kConfigurable));
    p.Line(Format("%s (iNES %i)", found->name, found->mapper));
    const int prgLimit = index == 0 ? 2 : 16;
    const int chrLimit = index == 0 ? 1 : 16;
    if (h.PrgBanks() == 0) {
        p.Refuse("Invalid PRG size, no PRG ROM data was detected!");
        return p;
    }
    if (h.PrgBanks() > prgLimit) {
        p.Refuse(Format("Invalid PRG size, more than %iKB of PRG ROM data was detected!",
                        16 * prgLimit));
        return p;
    }
    p.Line(Format("%iKB PRG ROM data located...", 16 * h.PrgBanks()));
    const int chr = ChrWithin(p, h, chrLimit);
    p.CheckLength();

    // Configuration 1: PRG banks - 1 in bits 4-7, the mapper index in bits 0-2. Configuration 2:
    // CHR banks - 1 in bits 0-3 (or bit 5 for none), bit 4 for vertical mirroring.
    const int config1 = (h.PrgBanks() * 16 - 16 + index) & 0xFF;
    const int config2 = (chr > 0 ? chr - 1 : 0x20) | (h.Vertical() ? 0x10 : 0);
    p.Say("Sending PRG data...");
    p.Send(h.PrgBanks());
    p.SendData(kPrgOffset, h.PrgBanks() * kPrgBlocks);
    p.Say("Sending CHR data...");
    p.Send(chr);
    p.SendData(ChrOffset(h), chr * kChrBlocks);
    p.Say(Format("config 1 = %i", config1));
    p.Send(config1);
    p.Say(Format("config 2 = %i", config2));
    p.Send(config2);
    return p;
}

// The UNROM boot flasher: a 64 KiB image, four times.
Plan TrelliqPlan(const Header& h) {
    Plan p;
    if (h.PrgBanks() != 4) {
        p.Refuse("Invalid PRG size, must be 64KB PRG!");
        return p;
    }
    p.Line(Format("%iKB PRG ROM data located...", 64));
    ChrIgnored(p, h);
    p.CheckLength();
    if (h.Mapper() != 2) p.AskMapper();

    p.Say("Erasing Flash ROM...");
    p.Then(Step::Erase);
    p.Say("Sending PRG data...");
    p.SendData(kPrgOffset, 64, 4);
    p.Then(Step::Result);
    return p;
}

// The same flash, whatever the header says: the first 64 KiB after it, four times.
Plan SorvanPlan(const Header& h) {
    Plan p;
    ChrIgnored(p, h);
    p.CheckLength();

    p.Say("Erasing Flash ROM...");
    p.Then(Step::Erase);
    p.Say("Sending PRG data...");
    p.SendData(kPrgOffset, 64, 4, true);
    p.Then(Step::Result);
    return p;
}

// The 4 MiB flasher: 4096 KiB after the header, after a fixed wait for the erase.
Plan NolletPlan(const Header& h) {
    Plan p;
    p.CheckLength();

    p.Say(Format("bank %i", h.PrgBanks()));
    p.Send(h.PrgBanks());
    // The pads are named for what they join: horizontal mirroring is soldered as "VERT".
    p.Say(h.Vertical() ? "solder HORIZ" : "solder VERT");
    p.Say("Erasing Flash ROM...");
    p.Then(Step::TimedErase);
    p.Say(Format("Sending NOLLET data %iKB...", 4096));
    p.SendData(kPrgOffset, 4096, 1, true);
    p.Then(Step::Result);
    return p;
}

constexpr const char* kInesFilter = "iNES ROM images (*.NES)";
constexpr const char* kInesTitle = "Select an iNES ROM...";
constexpr const char* kNotInes = "Selected file is not an iNES ROM image!";

// What differs between the loaders besides their plans.
constexpr Loader kKetra{KetraPlan, kInesFilter, kInesTitle, kNotInes, true, 1, 5};
constexpr Loader kDovetta{DovettaPlan, kInesFilter, kInesTitle, kNotInes, true, 1, 5};
constexpr Loader kPellan{PellanPlan, kInesFilter, kInesTitle, kNotInes, true, 1, 5};
constexpr Loader kTrelliqLite{TrelliqLitePlan, kInesFilter, kInesTitle, kNotInes, false, 1, 5};
constexpr Loader kTrelliq{TrelliqPlan, kInesFilter, kInesTitle, kNotInes, false, 1, 1};
constexpr Loader kSorvan{SorvanPlan, kInesFilter, kInesTitle, kNotInes, false, 1, 1};
constexpr Loader kNollet{NolletPlan,
                         "NES files (*.nes)",
                         "Select an NOLLET...",
                         "Selected file is not NOLLET!",
                         false,
                         3,
                         1};

}  // namespace

int Ketracart(const std::string& plugin) {
    return ramcart::RunLoader(kKetra, plugin);
}
int Dovettacart(const std::string& plugin) {
    return ramcart::RunLoader(kDovetta, plugin);
}
int Pellancart(const std::string& plugin) {
    return ramcart::RunLoader(kPellan, plugin);
}
int TrelliqLitecart(const std::string& plugin) {
    return ramcart::RunLoader(kTrelliqLite, plugin);
}
int Trelliqcart(const std::string& plugin) {
    return ramcart::RunLoader(kTrelliq, plugin);
}
int Sorvancart(const std::string& plugin) {
    return ramcart::RunLoader(kSorvan, plugin);
}
int Nolletcart(const std::string& plugin) {
    return ramcart::RunLoader(kNollet, plugin);
}
