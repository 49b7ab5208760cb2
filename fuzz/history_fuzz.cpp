// Whatever another program or a damaged disk leaves in History.dat, opening, listing, searching,
// saving to and deleting from it must neither crash nor report a change the file did not take.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/history_record.h"
#include "platform/store/fatal.h"
#include "platform/store/record_database.h"

namespace {

struct FatalRead {};

const std::string& FilePath() {
    static const std::string path = [] {
        char folder[] = "/tmp/history_fuzz.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        return std::string(folder) + "/History.dat";
    }();
    return path;
}

void Use(yjx::RecordDatabase& db) {
    using namespace yjx;
    if (!db.NumberRecords(field::id) && db.Damaged()) return;
    const std::int64_t count = db.RecordCount();
    std::vector<std::int64_t> keys;
    for (std::int64_t n = 1; n <= count && n <= 64; ++n) keys.push_back(db.KeyOf(n));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (const std::string_view name :
             {field::id, field::备注名称, field::快递单号, field::公司名称, field::查询时间})
            db.ReadShown(keys[i], name, 16);
    }
    if (count > 0) db.RequireText(count, field::快递单号);
    db.GoTo(1);
    db.Find([&] { return db.ReadText(field::快递单号) == "EA123456789CN"; });
    const std::int64_t before = db.RecordCount();
    const bool added = db.AddByName({{field::id, Value{}},
                                     {field::备注名称, Text("r")},
                                     {field::公司名称, Text("c")},
                                     {field::公司代码, Text("ems")},
                                     {field::快递单号, Text("EA123456789CN")},
                                     {field::查询时间, Text("t")}});
    // An add reported as done is in the file.
    if (added && db.RecordCount() < before + 1 && !db.TakeReadFailure()) std::abort();
    if (!keys.empty() && db.GoToKey(keys.front())) {
        const Text number = db.ReadText(field::快递单号);
        if (!db.TakeReadFailure() && db.Delete(keys.front(), field::快递单号, number) &&
            db.GoToKey(keys.front()))
            std::abort();  // reported deleted, yet still there
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = [] {
        yjx::SetFatalHandler([](const yjx::Text&) { throw FatalRead{}; });
        return true;
    }();
    (void)installed;
    const std::string& path = FilePath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        yjx::RecordDatabase db;
        // A field of the wrong type is allowed to end the program, as it does for the user.
        if (db.Open(path, yjx::HistoryFields())) {
            try {
                Use(db);
            } catch (const FatalRead&) {
            }
        }
    }
    std::remove((path + "-journal").c_str());
    return 0;
}
