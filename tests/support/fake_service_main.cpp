// A TLS fake of one tracking service for looking at the program by hand: prints its host, then
// answers every query the same way for ten minutes and ends.
//   fake_service ickd-signed|kuaidi100 [found|refused]
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/fake_tracking_service.h"

int main(int argc, char* argv[]) {
    const std::string kind = argc > 1 ? argv[1] : "kuaidi100";
    const bool refused = argc > 2 && std::string(argv[2]) == "refused";
    using yjx::test::FakeReply;
    yjx::test::FakeTrackingService service(yjx::test::TestTls());
    if (kind == "ickd-signed") {
        service.SetDefault(FakeReply::Json(
            refused
                ? R"({"status":"0","errCode":"1","message":"","data":[]})"
                : R"({"status":"3","errCode":"0","message":"","data":[{"time":"2024-05-01 09:12","context":"【上海】已揽收"},{"time":"2024-05-02 03:40","context":"快件离开【上海转运中心】,发往【北京】"},{"time":"2024-05-03 16:05","context":"已签收,签收人:本人"}]})"));
    } else {
        service.SetDefault(FakeReply::Json(
            refused
                ? R"({"result":false,"returnCode":"503","message":"验证签名失败"})"
                : R"({"message":"ok","status":"200","state":"3","data":[{"time":"2024-05-01 09:12:00","context":"【深圳】快件已揽收"},{"time":"2024-05-02 11:30:00","context":"快件到达【北京转运中心】"},{"time":"2024-05-03 16:05:00","context":"已签收"}]})"));
    }
    std::printf("%s\n", service.Host().c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(10));
}
