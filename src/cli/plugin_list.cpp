/*
 * Flattens the catalogue into one numbered run of plugins, prints it as a listing, and turns a
 * user's text back into one entry. AllPlugins gives the numbers to the listings and to
 * ResolvePlugin, and Offered filters for both, so a number read from a listing resolves to the
 * same plugin. A PluginRef holds indexes into the global Plugins table, so it has meaning only
 * while the same catalogue is loaded.
 */
#include "cli/plugin_list.h"

#include <algorithm>
#include <cstdio>

#include "platform/sys/number.h"
#include "state/catalogue.h"

namespace cli {
namespace {

const char* CommandsOf(int type) {
    switch (type) {
        case 0:
            return "dump, make-unif";
        case 1:
            return "write-wram";
        case 2:
            return "run-plugin";
        case -1:
            return "ramcart";
        default:
            return "no command";
    }
}

// Indexes without a range check: a default PluginRef, with -1 in both fields, must not get here.
const PluginInfo& Info(const PluginRef& ref) {
    return *Plugins[ref.category]->list[ref.row];
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Offered(const PluginRef& ref, int type, int onlyCategory) {
    return Plugins[ref.category]->type == type &&
           (onlyCategory < 0 || ref.category == onlyCategory);
}

// The name column is as wide as the longest name in the whole catalogue, even when rows are
// filtered out, so resize pads names without cutting any.
std::string Listing(int type, bool all, int onlyCategory) {
    std::vector<PluginRef> plugins = AllPlugins();
    size_t width = 0;
    for (const PluginRef& p : plugins) width = std::max(width, Info(p).name.size());
    std::string out;
    int category = -1;
    for (const PluginRef& p : plugins) {
        if (!all && !Offered(p, type, onlyCategory)) continue;
        // A heading comes with the first listed row of its category, so a category with nothing to
        // list gets none. This relies on AllPlugins keeping a category's rows together.
        if (p.category != category) {
            category = p.category;
            const PluginCategory& c = *Plugins[category];
            out += c.name + "  (" + CommandsOf(c.type) + ")\n";
        }
        const PluginInfo& info = Info(p);
        char number[16];
        snprintf(number, sizeof number, "%5d  ", p.number);
        std::string name = info.name;
        name.resize(width, ' ');
        out += number + name + "  " + info.desc + " (" + std::to_string(info.num) + ")\n";
    }
    return out;
}

}  // namespace

// The number runs on across categories: after a first category of 2 plugins, row 0 of the second
// gets number 3.
std::vector<PluginRef> AllPlugins() {
    std::vector<PluginRef> out;
    int number = 0;
    for (int c = 0; c < CategoryCount(); ++c)
        for (int r = 0; r < PluginCount(Plugins[c]); ++r) out.push_back({c, r, ++number});
    return out;
}

std::string CatalogueListing() {
    return Listing(0, true, -1);
}

std::string SelectorListing(int type, int onlyCategory) {
    return Listing(type, false, onlyCategory);
}

std::string Describe(const PluginRef& ref) {
    const PluginInfo& info = Info(ref);
    return Plugins[ref.category]->name + "/" + info.name + " (" + info.file + ")";
}

bool ResolvePlugin(const std::string& given, int type, int onlyCategory, PluginRef* ref,
                   std::string* error) {
    const std::vector<PluginRef> plugins = AllPlugins();
    long long number = 0;
    // Text that reads as a number is not tried as a name, so a plugin called by digits alone needs
    // its listing number or CATEGORY/NAME.
    if (sys::WholeNumber(given, sys::Notation::Decimal, &number, sys::Sign::None)) {
        for (const PluginRef& p : plugins) {
            if (p.number != number) continue;
            if (Offered(p, type, onlyCategory)) {
                *ref = p;
                return true;
            }
            *error = "the plugin " + given + " (" + Describe(p) + ") is not one this command " +
                     "offers; see korvane-cli plugins";
            return false;
        }
        *error = "there is no plugin " + given + "; see korvane-cli plugins";
        return false;
    }
    // CATEGORY/NAME at any slash (names may hold one), or a NAME alone.
    const std::string wanted = Lower(given);
    std::vector<PluginRef> fits;
    for (const PluginRef& p : plugins) {
        if (!Offered(p, type, onlyCategory)) continue;
        const std::string name = Lower(Info(p).name);
        const std::string full = Lower(Plugins[p.category]->name) + "/" + name;
        if (wanted == full || wanted == name) fits.push_back(p);
    }
    // A full CATEGORY/NAME wins over a NAME that several categories have.
    if (fits.size() > 1) {
        // With a plugin B/X in category A and a plugin X in category B, "b/x" fits the first by
        // name and the second in full, and only the second is kept. If none fits in full, the text
        // is reported as ambiguous.
        std::vector<PluginRef> full;
        for (const PluginRef& p : fits)
            if (wanted == Lower(Plugins[p.category]->name) + "/" + Lower(Info(p).name))
                full.push_back(p);
        if (!full.empty()) fits = full;
    }
    if (fits.size() == 1) {
        *ref = fits.front();
        return true;
    }
    *error =
        fits.empty()
            ? "no plugin this command offers is called \"" + given + "\"; see korvane-cli plugins"
            : "several plugins are called \"" + given + "\": give CATEGORY/NAME or the number";
    return false;
}

}  // namespace cli
