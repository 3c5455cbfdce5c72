#include "Bench.h"
#include "LocalFtpServer.h"

#include "upload/FtpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// Uploads one 5 MB file over loopback to a local pyftpdlib server, with our
// client and with curl in active mode (-P -, as ours), and prints both
// medians and their ratio.
namespace {

constexpr qint64 kFileSize = 5 * 1000 * 1000;
constexpr int kRounds = 9;

void run() {
    static int argc = 1;
    static char name[] = "vigilux-bench";
    static char* argv[] = {name, nullptr};
    // Lives only for this case; another case may bring its own.
    std::unique_ptr<QCoreApplication> app;
    if (QCoreApplication::instance() == nullptr)
        app = std::make_unique<QCoreApplication>(argc, argv);

    QTemporaryDir local;
    QTemporaryDir served;
    const QString path = local.filePath(QStringLiteral("upload.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(vigilux::bench::incompressibleBytes(kFileSize));
    }

    vigilux::bench::LocalFtpServer server(served.path());
    const quint16 port = server.port();
    if (port == 0) {
        std::printf("ftp-upload: no FTP server (python3-pyftpdlib)\n");
        return;
    }

    std::vector<double> ours;
    std::vector<double> curl;
    for (int round = 0; round < kRounds; ++round) {
        vigilux::upload::FtpClient ftp;
        ftp.setControlPort(port);
        ftp.setStartDelayMs(0);
        QSignalSpy res(&ftp, &vigilux::upload::FtpClient::finished);
        QElapsedTimer clock;
        clock.start();
        ftp.upload(QStringLiteral("127.0.0.1"), QStringLiteral("bob"), QStringLiteral("secret"),
                   path, QStringLiteral("ours.bin"));
        if (!res.wait(60000) || !res.first().first().value<vigilux::core::Status>()) {
            std::printf("ftp-upload: our upload failed\n");
            break;
        }
        ours.push_back(clock.nsecsElapsed() / 1e6);

        QProcess client;
        clock.restart();
        client.start(QStringLiteral("curl"),
                     {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-P"),
                      QStringLiteral("-"), QStringLiteral("-T"), path,
                      QStringLiteral("ftp://bob:secret@127.0.0.1:%1/curl.bin").arg(port)});
        if (!client.waitForFinished(60000) || client.exitCode() != 0) {
            std::printf("ftp-upload: curl failed or is missing\n");
            break;
        }
        curl.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (ours.empty() || curl.size() != ours.size())
        return;
    const double a = vigilux::bench::median(ours);
    const double b = vigilux::bench::median(curl);
    std::printf("ftp-upload 5 MB loopback: ours %.1f ms, curl -T (active) %.1f ms, ratio %.2f\n", a,
                b, a / b);
}

const bool registered = vigilux::bench::add("ftp-upload", &run);

} // namespace
