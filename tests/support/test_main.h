// What the test programs' mains share: the command line as gtest reads it, and a run that fails
// when the filter CTest gave it matched no test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace yjx::test {

// The arguments in UTF-8, as the test names are written. Windows hands main its arguments in the
// ANSI code page, where the Chinese in a test's name turns into '?' and its filter matches nothing.
class Utf8Arguments {
public:
    Utf8Arguments(int argc, char* argv[]) {
#ifdef _WIN32
        int count = 0;
        if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
            for (int i = 0; i < count; ++i) {
                const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
                std::string argument(size > 0 ? size - 1 : 0, '\0');
                if (size > 1)
                    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
                strings_.push_back(std::move(argument));
            }
            LocalFree(wide);
        }
        if (strings_.empty()) strings_.assign(argv, argv + argc);
#else
        strings_.assign(argv, argv + argc);
#endif
        for (std::string& argument : strings_) pointers_.push_back(argument.data());
        pointers_.push_back(nullptr);
        argc_ = static_cast<int>(strings_.size());
    }

    int& argc() {
        return argc_;
    }
    char** argv() {
        return pointers_.data();
    }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
    int argc_ = 0;
};

// RUN_ALL_TESTS, failing when tests were to run and none did: a test whose name reached the program
// garbled would otherwise pass without having run.
inline int RunAllTests() {
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && !GTEST_FLAG_GET(list_tests) && run.test_to_run_count() == 0) {
        std::fprintf(stderr, "no test matches the filter %s\n", GTEST_FLAG_GET(filter).c_str());
        return 1;
    }
    return result;
}

}  // namespace yjx::test
