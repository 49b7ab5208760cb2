// The real main window on the offscreen platform, its History.dat in a temporary folder that is
// the current directory, scripted dialogs and a loopback fake of the tracking service.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fake_tracking_service.h"
#include "support/scripted_dialogs.h"
#include "support/sql_fixture.h"
#include "ui/main_window.h"

namespace yjx::test {

// Random-looking, as a real key is: any 8 of its characters in a row are masked wherever the
// service's answer shows them, and a key of consecutive digits would mask "12345678" in a step.
inline constexpr char kTestKey[] = "7D2E9A41C3B85F06E1A4D9C27B6F3058";

class WindowFixture : public ::testing::Test {
protected:
    // Built and started as the program does, asking the fake service.
    std::unique_ptr<MainWindow> Start();
    TrackingSettings Tracking() const;

    // Presses "查询", which must send a query, and waits until its answer has been dealt with.
    static ::testing::AssertionResult PressQuery(MainWindow& window);
    // The same for a re-query of the history list's selected row.
    static ::testing::AssertionResult RequerySelected(MainWindow& window);

    void AddRecord(int id, const char* remark, const char* company, const char* code, const char* number,
                   const char* time = "2013年6月9日");
    // Selects the selector entry showing this company (UTF-8 name).
    static void SelectCompany(MainWindow& window, const char* name);
    // The list's rows, cells joined by '|', in UTF-8.
    static std::vector<std::string> Rows(const ReportList& list);

    TempCwd cwd;
    ScriptedDialogs dialogs;
    FakeTrackingService service;
};

}  // namespace yjx::test
