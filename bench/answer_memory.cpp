// Peak memory of reading the largest answer the program admits (a 1 MiB body), for each service's
// answer form: what a provider's Read costs above the body itself, the steps it keeps included.
// Each reading runs in a child process of its own, so that one reading's freed memory does not
// hide the next one's peak. Prints one line per form and shape: the body's size, the steps read,
// and how far the peak resident set (Linux's VmHWM) rose above what was resident before reading.
//
//   build/bench/answer_memory [--bytes=1048576]
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/text/gbk.h"
#include "tracking/tracking_provider.h"

namespace {

using yjx::ProviderKind;

// A field of /proc/self/status in KiB: VmRSS now, VmHWM the peak since the last reset.
long StatusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    const std::size_t length = std::strlen(field);
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') kib = std::atol(line + length + 1);
    }
    if (status) std::fclose(status);
    return kib;
}

// The peak resident set starts again from what is resident now (getrusage's peak cannot be reset,
// and a child's starts at its parent's).
void ResetPeak() {
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear) return;
    std::fputs("5", clear);
    std::fclose(clear);
}

// Repeats the step made by `step(i)` for as long as the whole stays within `bytes`.
QByteArray Filled(qsizetype bytes, const QByteArray& head, const std::function<QByteArray(int)>& step,
                  const QByteArray& separator, const QByteArray& tail) {
    QByteArray body = head;
    for (int i = 0;; ++i) {
        const QByteArray next = (i == 0 ? QByteArray() : separator) + step(i);
        if (body.size() + next.size() + tail.size() > bytes) break;
        body += next;
    }
    return body + tail;
}

struct Shape {
    const char* name;
    ProviderKind kind;
    QByteArray body;
};

void Measure(const Shape& shape) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return;
    }
    yjx::TrackingSettings settings{QStringLiteral("example.test"),
                                   QStringLiteral("4E9B2C7A1D6F3085B0C4A7E2D9F16B38")};
    settings.provider = shape.kind;
    settings.id = QStringLiteral("102030");
    settings.secret = QStringLiteral("b5e81f0c3a7d9246");
    settings.customer = QStringLiteral("7A3F09C2E5B14D86A0F7C39E21B5D46F");
    const std::unique_ptr<yjx::TrackingProvider> provider = yjx::MakeTrackingProvider(settings);
    yjx::FetchResult received;
    received.outcome = yjx::FetchResult::Outcome::Received;
    received.status = 200;
    received.body = shape.body;
    received.body.detach();
    const qsizetype size = received.body.size();
    // The code that reads runs once before on a small part, so that what it sets up on first use
    // is not counted.
    {
        yjx::FetchResult warm = received;
        warm.body = received.body.first(std::min<qsizetype>(size, 4096));
        (void)provider->Read(std::move(warm), QStringLiteral("ems"));
        malloc_trim(0);
    }
    ResetPeak();
    const long before = StatusKiB("VmRSS");
    const yjx::TrackingResult result = provider->Read(std::move(received), QStringLiteral("ems"));
    const long growth = StatusKiB("VmHWM") - before;
    std::printf("%-44s body %7.1f KiB  steps %7lld  %-6s peak growth %8ld KiB = %5.1f x body\n", shape.name,
                static_cast<double>(size) / 1024, static_cast<long long>(result.steps.size()),
                result.Found() ? "found" : "failed", growth,
                static_cast<double>(growth) * 1024 / static_cast<double>(size));
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    qsizetype bytes = qsizetype{1} << 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--bytes=", 8) == 0) bytes = std::atoll(argv[i] + 8);
    }
    const QByteArray arrived = yjx::gbk::Encode(u"快件已到达【北京转运中心】,下一站【北京朝阳区营业部】");
    const QByteArray arrivedUtf8 =
        QStringLiteral("快件已到达【北京转运中心】,下一站【北京朝阳区营业部】").toUtf8();
    const auto number = [](int i) { return QByteArray::number(i); };
    const Shape shapes[] = {
        {"classic, real steps (GBK)", ProviderKind::Classic,
         Filled(bytes, {},
                [&](int i) { return "2013-06-09 12:" + number(i % 60) + ":00  " + arrived + number(i); },
                "\r\n", {})},
        {"classic, shortest steps (\"t  d\")", ProviderKind::Classic,
         Filled(bytes, {}, [](int) { return QByteArray("t  d"); }, "\r\n", {})},
        {"爱查快递 JSON, real steps", ProviderKind::IckdSigned,
         Filled(
             bytes, R"({"status":"3","errCode":"0","message":"","data":[)",
             [&](int i) {
                 return R"({"time":"2013-06-09 12:)" + number(i % 60) + R"(:00","context":")" + arrivedUtf8 +
                        number(i) + R"("})";
             },
             ",", "]}")},
        {"爱查快递 JSON, shortest steps", ProviderKind::IckdSigned,
         Filled(
             bytes, R"({"status":"3","data":[)",
             [](int) { return QByteArray(R"({"time":"t","context":"c"})"); }, ",", "]}")},
        {"快递100 JSON, real steps", ProviderKind::Kuaidi100,
         Filled(
             bytes, R"({"message":"ok","status":"200","state":"3","data":[)",
             [&](int i) {
                 const QByteArray time = "2013-06-09 12:" + number(i % 60) + ":00";
                 return R"({"time":")" + time + R"(","ftime":")" + time + R"(","context":")" + arrivedUtf8 +
                        number(i) + R"("})";
             },
             ",", "]}")},
        {"快递100 JSON, empty objects in data", ProviderKind::Kuaidi100,
         Filled(
             bytes, R"({"data":[)", [](int) { return QByteArray("{}"); }, ",", "]}")},
        {"快递100 JSON, numbers in data", ProviderKind::Kuaidi100,
         Filled(
             bytes, R"({"data":[)", [](int) { return QByteArray("0"); }, ",", "]}")},
    };
    for (const Shape& shape : shapes) Measure(shape);
    return 0;
}
