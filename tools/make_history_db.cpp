// Creates an empty History.dat beside the program; an existing file is left exactly as it is.
#include <cstdio>
#include <filesystem>
#include <string>

#include "history/history_record.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH/History.dat\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::printf("%s already exists; left unchanged\n", path.c_str());
        return 0;
    }
    if (!yjx::CreateHistoryFile(path)) {
        std::fprintf(stderr, "could not create %s\n", path.c_str());
        return 1;
    }
    std::printf("created %s\n", path.c_str());
    return 0;
}
