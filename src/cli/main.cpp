// korvane-cli's entry point.
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
    // Starts at argv + 1, since Run expects no program name.
    return cli::Run(std::vector<std::string>(argv + 1, argv + argc));
}
