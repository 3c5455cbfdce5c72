#include "Bench.h"
#include "LocalFtpServer.h"

#include "core/AppContext.h"
#include "platform/ConsoleDialogs.h"
#include "platform/SystemClock.h"
#include "upload/FtpClient.h"
#include "upload/UploadQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

// 200 pictures of 60 KB queued at once and sent by the upload queue to a
// local pyftpdlib server, next to curl sending the same files in one run on
// one connection (curl -T "{f1,f2,...}", active mode as ours). Prints both
// medians and their ratio.
namespace {

constexpr int kPictures = 200;
constexpr qint64 kPictureSize = 60 * 1000;
constexpr int kRounds = 5;

// Runs the event loop until `done` holds or `ms` pass; false on time-out.
// The loop sleeps between events as the program's own does (the overload of
// processEvents with a time limit never sleeps: it would spin a core and
// slow the server it measures).
bool spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // so the time-out is noticed while nothing else happens
    wake.start(50);
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void run() {
    QTemporaryDir local;
    QTemporaryDir served;
    QTemporaryDir settings;
    QStringList paths;
    for (int i = 0; i < kPictures; ++i) {
        const QString path =
            local.filePath(QStringLiteral("pic%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(vigilux::bench::incompressibleBytes(kPictureSize, i));
        paths << path;
    }
    QDir(served.path()).mkdir(QStringLiteral("ours"));
    QDir(served.path()).mkdir(QStringLiteral("curl"));

    vigilux::bench::LocalFtpServer server(served.path());
    const quint16 port = server.port();
    if (port == 0) {
        std::printf("ftp-queue: no FTP server (python3-pyftpdlib)\n");
        return;
    }

    std::vector<double> ours;
    std::vector<double> curl;
    for (int round = 0; round < kRounds; ++round) {
        QFile::remove(settings.filePath(vigilux::upload::UploadQueue::journalFileName()));
        vigilux::platform::SystemClock clock;
        vigilux::platform::ConsoleDialogs dialogs([](const QString&) {});
        vigilux::AppContext context(clock, dialogs, settings.path());
        auto& s = context.settings;
        s.ftpUpload = true;
        s.ftpServer = QStringLiteral("127.0.0.1");
        s.ftpLogin = QStringLiteral("bob");
        s.ftpPassword = QStringLiteral("secret");
        s.ftpFolder = QStringLiteral("ours");
        vigilux::upload::FtpClient ftp;
        ftp.setControlPort(port);
        // The one-second start of a file that arrives at an empty queue is
        // the program's choice, not transfer time; it is left out.
        ftp.setStartDelayMs(0);
        vigilux::upload::UploadQueue queue(context, ftp, [](const QString&) {});
        QElapsedTimer timer;
        timer.start();
        for (const QString& path : std::as_const(paths))
            queue.enqueueSaved(path);
        if (!spinUntil([&] { return queue.waitingCount() == 0; }, 120000) ||
            !queue.lastError().isEmpty()) {
            std::printf("ftp-queue: our queue did not finish (%s)\n",
                        qPrintable(queue.lastError()));
            break;
        }
        ours.push_back(timer.nsecsElapsed() / 1e6);

        QProcess client;
        timer.restart();
        client.start(QStringLiteral("curl"),
                     {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-P"),
                      QStringLiteral("-"), QStringLiteral("-T"),
                      QLatin1Char('{') + paths.join(QLatin1Char(',')) + QLatin1Char('}'),
                      QStringLiteral("ftp://bob:secret@127.0.0.1:%1/curl/").arg(port)});
        if (!client.waitForFinished(120000) || client.exitCode() != 0) {
            std::printf("ftp-queue: curl failed or is missing\n");
            break;
        }
        curl.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (ours.empty() || curl.size() != ours.size())
        return;
    // A fast queue is worth nothing if a file arrived short.
    int differ = 0;
    for (const QString& path : std::as_const(paths)) {
        QFile sent(path);
        QFile arrived(
            QDir(served.path()).filePath(QStringLiteral("ours/") + QFileInfo(path).fileName()));
        if (!sent.open(QIODevice::ReadOnly) || !arrived.open(QIODevice::ReadOnly) ||
            sent.readAll() != arrived.readAll())
            ++differ;
    }
    if (differ > 0)
        std::printf("ftp-queue: %d of %d files arrived different\n", differ, kPictures);
    const double a = vigilux::bench::median(ours);
    const double b = vigilux::bench::median(curl);
    std::printf("ftp-queue 200 x 60 KB loopback: ours %.0f ms, curl -T {...} one connection "
                "(active) %.0f ms, ratio %.2f (goal <= 1.5)\n",
                a, b, a / b);
}

const bool registered = vigilux::bench::add("ftp-queue", &run);

} // namespace
