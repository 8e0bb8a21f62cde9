// Cost of sharing the live reading: `radozodi-panel --headless serve` polls the virtual meter
// (both separate processes, on a private port map) while 50 page clients follow the push
// stream and a scraper reads /metrics once a second, as Prometheus would. Prints the poll
// cadence without and with the clients (target: unchanged) and the server's CPU time as a
// share of one core with them (target: below 2%). The first argument sets the seconds of the
// loaded spell (default 60); the quiet spell before it is a quarter of that, at least 10 s.
#include "benchsupport.h"

#include "platform/delay.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Com = 9;
constexpr int PageClients = 50;

// The number after "name " in a metrics text, -1 when it is missing.
double Metric(const QByteArray& metrics, const QByteArray& name)
{
    for (const QByteArray& line : metrics.split('\n'))
        if (line.startsWith(name + ' '))
            return line.mid(name.size() + 1).toDouble();
    return -1;
}

// One GET of /metrics, waited for in the event loop for at most 5 s.
QByteArray Scrape(QNetworkAccessManager& net, const QUrl& url)
{
    QNetworkReply* reply = net.get(QNetworkRequest(url));
    QElapsedTimer waited;
    waited.start();
    while (!reply->isFinished() && waited.elapsed() < 5000)
        Delay(0.01);
    const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->abort();
    reply->deleteLater();
    return body;
}

// CPU seconds of every thread of a process (the sharing has a thread of its own, which
// /proc/<pid>/schedstat alone leaves out), -1 once it is gone.
double ProcessCpuSeconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return -1;
    double sum = 0;
    for (const QString& t : threads) {
        QFile stat(tasks.filePath(t + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            sum += stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return sum;
}

struct Spell {
    double wall = 0, cpu = 0, polls = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const double loaded = argc > 1 ? std::max(10.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 60.0;
    const double quiet = std::max(10.0, loaded / 4);

    QProcess meter;
    if (!StartVirtualMeter(meter, runtime.path(), Com)) // the demo's lively reading
        return 1;
    QProcess serve;
    serve.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../radozodi-panel"),
                {QStringLiteral("--headless"), QStringLiteral("serve"), QStringLiteral("--com=%1").arg(Com),
                 QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    static const QRegularExpression urlPattern(QStringLiteral("(http://127\\.0\\.0\\.1:\\d+/)"));
    QString base;
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (base.isEmpty() && waited.elapsed() < 20000 && serve.state() != QProcess::NotRunning) {
        Delay(0.05);
        said += serve.readAllStandardError();
        const auto m = urlPattern.match(QString::fromLocal8Bit(said));
        if (m.hasMatch())
            base = m.captured(1);
    }
    if (base.isEmpty()) {
        std::fprintf(stderr, "serve did not start: %s\n", said.constData());
        return 1;
    }
    const qint64 pid = serve.processId();
    const QUrl metricsUrl(base + QStringLiteral("metrics"));
    QNetworkAccessManager net;
    Delay(2); // start-up and the first readings

    auto measure = [&](double seconds, bool scrape) {
        Spell s;
        const double polls0 = Metric(Scrape(net, metricsUrl), "radozodi_polls_total");
        const double cpu0 = ProcessCpuSeconds(pid);
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < seconds * 1000.0)
            if (scrape) {
                Scrape(net, metricsUrl);
                Delay(std::max(0.0, 1.0 - (wall.elapsed() % 1000) / 1000.0));
            } else {
                Delay(std::min(1.0, seconds - wall.elapsed() / 1000.0));
            }
        s.wall = wall.elapsed() / 1000.0;
        s.cpu = ProcessCpuSeconds(pid) - cpu0;
        s.polls = Metric(Scrape(net, metricsUrl), "radozodi_polls_total") - polls0;
        return s;
    };

    const Spell alone = measure(quiet, false);

    // 50 pages following the push stream, each reading everything it is sent.
    std::vector<std::unique_ptr<QTcpSocket>> pages;
    std::vector<qint64> received(PageClients, 0);
    const QByteArray request = "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
    for (int i = 0; i < PageClients; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        QObject::connect(s.get(), &QTcpSocket::connected, s.get(), [p = s.get(), request] { p->write(request); });
        QObject::connect(s.get(), &QTcpSocket::readyRead, s.get(),
                         [p = s.get(), &received, i] { received[i] += p->readAll().count("data: "); });
        s->connectToHost(QHostAddress::LocalHost, QUrl(base).port());
        pages.push_back(std::move(s));
    }
    Delay(2);
    const double streams = Metric(Scrape(net, metricsUrl), "radozodi_http_streams");
    const Spell shared = measure(loaded, true);
    const qint64 least = *std::min_element(received.begin(), received.end());

    const double rateAlone = alone.polls / alone.wall, rateShared = shared.polls / shared.wall;
    std::printf("poll cadence: %.2f polls/s alone, %.2f polls/s with %d page clients and a scrape a second "
                "(target: unchanged; %+.1f%%)\n",
                rateAlone, rateShared, PageClients, 100.0 * (rateShared - rateAlone) / rateAlone);
    std::printf("serve alone for %.1f s: CPU %.3f s = %.3f%% of one core\n", alone.wall, alone.cpu,
                100.0 * alone.cpu / alone.wall);
    std::printf("serve with %.0f streams and scrapes for %.1f s: CPU %.3f s = %.3f%% of one core (target < 2%%)\n",
                streams, shared.wall, shared.cpu, 100.0 * shared.cpu / shared.wall);
    std::printf("every page client received at least %lld readings\n", static_cast<long long>(least));

    pages.clear();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    serve.waitForFinished(5000);
    meter.terminate();
    meter.waitForFinished(3000);
    return shared.cpu >= 0 && alone.cpu >= 0 && streams == PageClients ? 0 : 1;
}
