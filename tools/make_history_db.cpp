// Creates an empty History.dat beside the program; an existing file is left exactly as it is.
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "history/history_repository.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH/History.dat\n", argv[0]);
        return 2;
    }
    const QString path = QFile::decodeName(argv[1]);
    if (QFileInfo(path).exists()) {
        std::printf("%s already exists; left unchanged\n", argv[1]);
        return 0;
    }
    if (!yjx::HistoryRepository::Create(path)) {
        std::fprintf(stderr, "could not create %s\n", argv[1]);
        return 1;
    }
    std::printf("created %s\n", argv[1]);
    return 0;
}
