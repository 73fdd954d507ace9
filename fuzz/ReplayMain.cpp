// Runs a fuzz target's entry point once for every file of the folders (or
// files) named on the command line: the seed corpus and the inputs of earlier
// findings, replayed by the test command so that a mended reader stays mended.
// The readers' diagnostic lines go to /dev/null unless VEYRA_FUZZ_VERBOSE is set.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzSupport.h"

namespace {

int replayFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // A copy of exactly the file's size, so that a read past the input is seen.
    auto* copy = new uint8_t[bytes.size() ? bytes.size() : 1];
    std::copy(bytes.begin(), bytes.end(), copy);
    LLVMFuzzerTestOneInput(copy, bytes.size());
    delete[] copy;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("VEYRA_FUZZ_VERBOSE")) {
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    }
    int failures = 0;
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> paths;
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) paths.push_back(entry.path());
            std::sort(paths.begin(), paths.end());
            for (const auto& p : paths) {
                failures += replayFile(p);
                ++files;
            }
        } else if (std::filesystem::exists(arg, ec)) {
            failures += replayFile(arg);
            ++files;
        }
        // A folder that does not exist (no regressions yet) is no error.
    }
    fprintf(stderr, "replayed %d input(s)\n", files);
    if (files == 0) {
        fprintf(stderr, "no inputs: the seed corpus is missing\n");
        return 1;
    }
    return failures ? 1 : 0;
}
