// The kept queries: History.dat, open from start-up to the end of the run, and the history list
// that mirrors it.
#pragma once

#include <functional>
#include <unordered_map>

#include "history/history_record.h"
#include "history/query_time.h"
#include "platform/store/record_database.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/report_list.h"
#include "query/query_page.h"

namespace yjx {

class HistoryStore {
public:
    explicit HistoryStore(Dialogs& dialogs);

    // The list that every refresh rebuilds; set once, before the store is opened.
    void ShowIn(ReportList& list) { list_ = &list; }

    // Opens History.dat beside the program and lists it, or says it can't.
    void OpenHistoryStore();
    // Numbers the records 1..N and rebuilds the list; leaves the cursor on the last record.
    void RefreshHistory();
    // After a successful query: unless the number is kept already, asks, takes a remark and keeps it.
    void OfferToSaveQuery(const QueriedParcel& parcel);

    RecordDatabase& Database() { return database_; }
    // The key of the record a list row stands for: the one it first showed after the last refresh;
    // 0 for no such row.
    std::int64_t KeyOfRow(int row);
    // Where the time of a saved query comes from; tests set their own.
    void SetClock(std::function<LocalTime()> clock) { clock_ = std::move(clock); }

private:
    void RenumberIds();
    Text HistoryCell(int row, int column);

    Dialogs& dialogs_;
    RecordDatabase database_;
    ReportList* list_ = nullptr;
    // The records the list rows stand for, fixed when a row is first shown after a refresh: a row
    // keeps showing, and acting on, the record the user saw there while other programs change the
    // file. Only rows that were shown are kept, so a long history costs nothing here.
    int rows_ = 0;
    std::unordered_map<int, std::int64_t> shownKeys_;
    Text shownCell_;  // the cell the list asked for last
    std::function<LocalTime()> clock_ = CurrentLocalTime;
};

// An id as the history list shows it: whole numbers as plain decimal digits.
Text IdText(const Value& id);

}  // namespace yjx
