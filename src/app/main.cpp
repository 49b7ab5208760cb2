#include "app/startup.h"

int main(int argc, char* argv[]) {
    return yjx::RunProcess(argc, argv);
}
