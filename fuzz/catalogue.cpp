// The reader of the plugin list "mappers.dat": the input is the whole file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "state/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchDir() + "mappers.dat";
    std::string_view text = fuzz::AsText(data, size);
    fuzz::WriteBytes(path, text);

    std::vector<CatalogueProblem> problems;
    if (BuildCatalogue(path, &problems)) {
        FUZZ_CHECK(CatalogueBuilt(), "a catalogue was read but is not there");
        // The file's categories and the built-in one, then the null entry that ends the array.
        FUZZ_CHECK(Plugins.size() >= 2 && Plugins.back() == nullptr, "no end of the categories");
        for (size_t c = 0; c + 1 < Plugins.size(); ++c) {
            const PluginCategory* category = Plugins[c];
            FUZZ_CHECK(category != nullptr, "a null category before the end");
            FUZZ_CHECK(!category->list.empty() && category->list.back() == nullptr,
                       "a category without its null end entry");
            for (size_t e = 0; e + 1 < category->list.size(); ++e) {
                const PluginInfo* plugin = category->list[e];
                FUZZ_CHECK(plugin != nullptr, "a null plugin before the end of its category");
                // Touch every text, so that the sanitizers see a freed or torn entry.
                volatile size_t bytes =
                    plugin->name.size() + plugin->file.size() + plugin->desc.size() +
                    static_cast<size_t>(std::count(plugin->name.begin(), plugin->name.end(), '\0'));
                (void)bytes;
            }
        }
        FUZZ_CHECK(Plugins[Plugins.size() - 2]->type == -1, "the built-in category is not last");
        // Every problem names a line of the file.
        const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        for (const CatalogueProblem& p : problems) {
            FUZZ_CHECK(p.line >= 1 && p.line <= lines, "a problem on a line the file lacks");
            FUZZ_CHECK(!p.what.empty(), "a problem without its description");
        }
    } else {
        FUZZ_CHECK(!CatalogueBuilt(), "a failed read left a catalogue");
    }
    FreeCatalogue();
    FUZZ_CHECK(!CatalogueBuilt() && Plugins.empty(), "the catalogue outlived FreeCatalogue");
    return 0;
}
