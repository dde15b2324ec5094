// The virtual console's trace of the link: named in the settings, relative to the program folder,
// and written line by line as things happen, so that it can be read while the program runs.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/sys/profile.h"
#include "vcon/config.h"
#include "vcon/console.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(VconTrace, TheSettingsNameAFileThatGetsEveryByteAsItIsSent) {
    harness::Harness h;
    h.WriteIni("[Virtual Console]\nEnabled=1\nTrace=trace.txt\n");
    const vcon::Config config =
        vcon::ReadConfig(sys::IniFile(h.PathOf("USB Korvane.ini")), h.Dir());
    ASSERT_EQ(config.trace, h.PathOf("trace.txt"));

    vcon::Console console(config);
    std::unique_ptr<bridge::Channel> a;
    ASSERT_EQ(console.Open("USB Korvane A", &a), bridge::kOk);
    const uint8_t bytes[] = {0x9F, 0x03};
    uint32_t written = 0;
    ASSERT_EQ(a->Write(bytes, sizeof bytes, &written), bridge::kOk);
    // Read while the console still holds the file open.
    const std::vector<std::string> lines = Lines(h.ReadFile("trace.txt"));
    ASSERT_EQ(lines.size(), console.Log().size());
    EXPECT_EQ(lines.front().rfind("A open", 0), 0u) << lines.front();
    EXPECT_EQ(lines.at(1).rfind("A host 9F", 0), 0u) << lines.at(1);
    EXPECT_EQ(lines.at(2).rfind("A host 03", 0), 0u) << lines.at(2);
}

}  // namespace
