// Network cameras against real servers on loopback: GStreamer's RTSP server
// and a Python HTTP camera that misbehaves on command.
#include "NetTestHelpers.h"
#include "VideoTools.h"
#include "video/NetworkCaptureDevice.h"
#include "video/NetworkSourceCheck.h"
#include "video/VideoDecoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vigilux;
using video::CaptureSource;
using video::NetworkCaptureDevice;
using State = NetworkCaptureDevice::State;

namespace {

// A literal's bytes, NULs included.
template <std::size_t N>
QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

const QString Refused = QStringLiteral("Неверное имя пользователя или пароль камеры");

// A test server, stopped when it goes out of scope.
struct Server : QProcess {
    ~Server() override { test::stopPythonServer(*this); }
};

// A camera device and what it delivered: a hash of every frame's bytes.
struct Watch {
    std::unique_ptr<NetworkCaptureDevice> device;
    QList<size_t> frames;
    QSize size;

    Watch(CaptureSource source, video::NetworkLimits limits = {}) {
        device = std::make_unique<NetworkCaptureDevice>(std::move(source), limits);
        device->setFrameCallback([this](const video::FrameHeader& h) {
            frames << qHash(QByteArrayView(h.data, h.bytesUsed));
            size = device->frameLayout().size;
        });
        device->setPreview(true);
        device->connectDriver();
    }
};

} // namespace

class NetworkCameraTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_frames;
    video::NetworkLimits m_short{1500, 1000, 8LL << 20, 4096LL * 4096, 1 << 20};

    // Starts a server script of this folder: `args` begins with its name.
    quint16 start(QProcess& server, QStringList args) {
        QString error;
        args[0] = QStringLiteral(VIGILUX_VIDEO_TESTS "/") + args[0];
        const quint16 port = test::startPythonServer(
            server, args, QStringLiteral("python3-gi, gir1.2-gst-rtsp-server-1.0"), error);
        if (port == 0)
            qWarning("server did not start: %s", qPrintable(error));
        return port;
    }
    // A 20 s test picture of `codec` for the RTSP server, made once.
    QString clipOf(const QString& codec) {
        const QString clip = m_dir.filePath(codec + QStringLiteral(".mkv"));
        const QString encoder =
            codec == QLatin1String("mjpeg") ? codec : "lib" + QString(codec).replace('h', 'x');
        // RTP carries JPEG with the standard Huffman tables only.
        if (!QFile::exists(clip) &&
            !test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=20",
                              "-c:v", encoder, "-huffman", "default", "-pix_fmt", "yuvj420p", "-g",
                              "25", clip}))
            return {};
        return clip;
    }
    QString http(quint16 port) const { return QStringLiteral("http://127.0.0.1:%1/cam").arg(port); }
    // A refused login is reported and not tried again: the server sees no
    // new connection for longer than the first retry would wait.
    void refusedForGood(const Watch& watch, QProcess& server, int connections) {
        QTRY_COMPARE_WITH_TIMEOUT(watch.device->state(), State::LoginRefused, 20000);
        QCOMPARE(watch.device->errorText(), Refused);
        QVERIFY(!watch.device->lostSince().isNull());
        QVERIFY(server.readAll().count("connect") <= connections);
        QTest::qWait(2500);
        QCOMPARE(server.readAll().count("connect"), 0);
    }
    QStringList mjpeg(const QStringList& more) const {
        return QStringList{"mjpeg_server.py", "--frames", m_frames} + more;
    }

private slots:
    void initTestCase() {
        m_frames = m_dir.filePath(QStringLiteral("frames"));
        QDir().mkpath(m_frames);
        QVERIFY(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-frames:v",
                                 "60", "-q:v", "4", m_frames + "/f%03d.jpg"}));
    }

    void sourceKeepsPasswordHidden_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("masked");
        QTest::newRow("credentials") << "rtsp://admin:s3cr%40t@10.0.0.5:554/live"
                                     << "rtsp://admin:***@10.0.0.5:554/live";
        QTest::newRow("query") << "http://cam/snap.jpg?user=admin&pwd=s3cr@t"
                               << "http://cam/snap.jpg?user=admin&pwd=***";
    }
    void sourceKeepsPasswordHidden() {
        QFETCH(QString, address);
        QFETCH(QString, masked);
        QString error;
        const auto source = CaptureSource::fromArguments({"vigilux", "--url", address}, &error);
        QVERIFY2(source, qPrintable(error));
        QCOMPARE(source->kind, CaptureSource::Kind::Network);
        QCOMPARE(source->maskedAddress(), masked);
        const NetworkCaptureDevice device(*source);
        for (const QString& text : {source->describe(), device.description(), device.name()})
            QVERIFY2(!text.contains(QLatin1String("s3cr")), qPrintable(text));
    }

    // A password given on the command line leaves the process list once the
    // arguments are read; the rest of the arguments stay as they were.
    void commandLineHidesPassword_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("shown"); // after the program's own path
        QTest::newRow("credentials")
            << QStringList{"--url", "rtsp://admin:s3cr%40t@10.0.0.5:554/live", "--sms-options"}
            << bytes("--url\0rtsp://admin:***@10.0.0.5:554/live\0\0\0\0\0\0--sms-options\0");
        QTest::newRow("query, one argument")
            << QStringList{"--url=http://cam/snap.jpg?user=admin&pwd=s3cr@t"}
            << bytes("--url=http://cam/snap.jpg?user=admin&pwd=***\0\0\0\0");
        QTest::newRow("too short for ***")
            << QStringList{"--url", "rtsp://u:pw@h/x"} << bytes("--url\0***************\0");
        QTest::newRow("no password")
            << QStringList{"--url", "rtsp://cam:554/live"} << bytes("--url\0rtsp://cam:554/live\0");
    }
    void commandLineHidesPassword() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, shown);
        const auto source = CaptureSource::fromArguments(QStringList{"vigilux"} + args);
        QVERIFY(source && source->kind == CaptureSource::Kind::Network);
        QProcess child;
        child.start(QStringLiteral(VIGILUX_ARGV_MASK_CHILD), args);
        QVERIFY(child.waitForFinished(20000));
        const QByteArray out = child.readAllStandardOutput();
        QCOMPARE(out.mid(out.indexOf('\0') + 1), shown);
    }

    // RTSP in its codecs and transports, with Digest login. Over TCP the
    // frames must be exactly those that replaying the clip gives.
    void rtsp_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("udp");
        QTest::addColumn<QString>("password");
        QTest::newRow("h264 tcp") << QStringLiteral("h264") << false << QString();
        QTest::newRow("h265 udp") << QStringLiteral("h265") << true << QString();
        QTest::newRow("mjpeg tcp") << QStringLiteral("mjpeg") << false << QString();
        QTest::newRow("h264 digest")
            << QStringLiteral("h264") << false << QStringLiteral("p@ss:w0rd");
        QTest::newRow("digest refused")
            << QStringLiteral("h264") << false << QStringLiteral("wrong");
    }
    void rtsp() {
        QFETCH(QString, codec);
        QFETCH(bool, udp);
        QFETCH(QString, password);
        const QString clip = clipOf(codec);
        QVERIFY(!clip.isEmpty());
        QStringList args{"rtsp_server.py", "--clip", clip, "--codec", codec};
        if (!password.isEmpty())
            args += {"--user", "viewer", "--password", "p@ss:w0rd"};
        Server server;
        const quint16 port = start(server, args);
        QVERIFY(port);
        CaptureSource source = CaptureSource::network(
            QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(port),
            password.isEmpty() ? QString() : QStringLiteral("viewer"), password);
        source.transport = udp ? CaptureSource::Transport::Udp : CaptureSource::Transport::Tcp;
        Watch watch(source);
        if (password == QLatin1String("wrong"))
            return refusedForGood(watch, server, 2);
        QTRY_VERIFY_WITH_TIMEOUT(watch.frames.size() >= 10, 20000);
        QCOMPARE(watch.device->state(), State::Streaming);
        QCOMPARE(watch.size, QSize(320, 240));
        QCOMPARE(watch.device->videoSize(), QSize(320, 240));
        if (!udp) {
            video::VideoDecoder replay;
            QVERIFY(replay.open(clip));
            qsizetype matched = 0;
            while (matched < watch.frames.size() && replay.next()) {
                const auto* p = reinterpret_cast<const char*>(replay.picture());
                if (qHash(QByteArrayView(p, replay.layout().bytes)) == watch.frames[matched])
                    ++matched;
            }
            QCOMPARE(matched, watch.frames.size()); // all of them, in order
        }
    }

    // Frames the preview rate leaves out are dropped as they arrive, in the
    // decoder's thread: at most one a rate interval reaches the detector.
    void previewRateAppliedOnArrival() {
        const QString clip = clipOf(QStringLiteral("h264"));
        QVERIFY(!clip.isEmpty());
        Server server;
        const quint16 port = start(server, {"rtsp_server.py", "--clip", clip, "--codec", "h264"});
        QVERIFY(port);
        QElapsedTimer elapsed;
        elapsed.start();
        Watch watch(CaptureSource::network(QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(port)));
        watch.device->setPreviewRate(200);
        QTRY_VERIFY_WITH_TIMEOUT(watch.device->receivedFrames() >= 50, 20000);
        QCOMPARE(watch.device->state(), State::Streaming);
        QVERIFY2(watch.frames.size() <= elapsed.elapsed() / 200 + 2,
                 qPrintable(QStringLiteral("%1 frames in %2 ms")
                                .arg(watch.frames.size())
                                .arg(elapsed.elapsed())));
    }

    // The server killed mid-stream and started again: the device notices,
    // says since when, and goes on by itself; no frame comes twice.
    void serverRestarts() {
        Server first;
        const quint16 port = start(first, mjpeg({"--count", "20"}));
        QVERIFY(port);
        Watch watch(CaptureSource::network(http(port)), m_short);
        QTRY_VERIFY_WITH_TIMEOUT(watch.frames.size() >= 3, 20000);
        first.kill();
        first.waitForFinished();
        QTRY_COMPARE_WITH_TIMEOUT(watch.device->state(), State::Lost, 20000);
        QVERIFY(watch.device->lostSince().isValid());
        const qsizetype before = watch.frames.size();

        Server second;
        QCOMPARE(start(second,
                       mjpeg({"--first", "20", "--count", "20", "--port", QString::number(port)})),
                 port);
        QTRY_COMPARE_WITH_TIMEOUT(watch.device->state(), State::Streaming, 40000);
        QTRY_VERIFY_WITH_TIMEOUT(watch.frames.size() > before + 3, 20000);
        QVERIFY(watch.device->lostSince().isNull());
        QCOMPARE(QSet<size_t>(watch.frames.begin(), watch.frames.end()).size(),
                 watch.frames.size());
        QCOMPARE(watch.device->deliveredFrames(), quint64(watch.frames.size()));
    }

    // Snapshots polled, Basic login, and the one-frame check of the dialog.
    void http_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("password");
        QTest::newRow("snapshot") << QStringLiteral("snapshot") << QString();
        QTest::newRow("snapshot basic") << QStringLiteral("snapshot") << QStringLiteral("right");
        QTest::newRow("mjpeg basic refused") << QStringLiteral("stream") << QStringLiteral("wrong");
    }
    void http() {
        QFETCH(QString, mode);
        QFETCH(QString, password);
        QStringList args = mjpeg({"--mode", mode});
        if (!password.isEmpty())
            args += {"--user", "admin", "--password", "right"};
        Server server;
        const quint16 port = start(server, args);
        QVERIFY(port);
        CaptureSource source = CaptureSource::network(
            http(port), password.isEmpty() ? QString() : QStringLiteral("admin"), password);
        source.snapshotIntervalMs = 50;
        video::NetworkSourceCheck check(m_short);
        QSignalSpy checked(&check, &video::NetworkSourceCheck::finished);
        check.start(source);
        QVERIFY(checked.wait(20000));
        const QImage grabbed = checked.at(0).at(0).value<QImage>();
        Watch watch(source, m_short);
        if (password == QLatin1String("wrong")) {
            QVERIFY(grabbed.isNull());
            QCOMPARE(checked.at(0).at(1).toString(), Refused);
            refusedForGood(watch, server, 4); // the check and the device each ask twice
        } else {
            QCOMPARE(grabbed.size(), QSize(160, 120));
            QTRY_VERIFY_WITH_TIMEOUT(watch.frames.size() >= 5, 20000);
            QCOMPARE(watch.size, QSize(160, 120));
            QCOMPARE(QSet<size_t>(watch.frames.begin(), watch.frames.end()).size(),
                     watch.frames.size());
        }
    }

    // Hostile or dead servers: an error, no crash, and what is read (so
    // what can be held) bounded by the packet limit, 8 MiB here, plus the
    // sockets' buffers, not by the 100 MB the server offers.
    void hostile_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("error");
        const QString tooLarge = QStringLiteral("Камера прислала слишком большой кадр");
        QTest::newRow("100 MB frame") << QStringLiteral("huge") << tooLarge;
        QTest::newRow("no boundary") << QStringLiteral("no-boundary") << tooLarge;
        QTest::newRow("garbage") << QStringLiteral("garbage")
                                 << QStringLiteral(
                                        "Камера присылает данные, которые не удалось разобрать");
        QTest::newRow("silent") << QStringLiteral("silent") << QStringLiteral("Камера не отвечает");
    }
    void hostile() {
        QFETCH(QString, mode);
        QFETCH(QString, error);
        Server server;
        const quint16 port = start(server, mjpeg({"--mode", mode}));
        QVERIFY(port);
        Watch watch(CaptureSource::network(http(port)), m_short);
        QTRY_COMPARE_WITH_TIMEOUT(watch.device->state(), State::Lost, 20000);
        QCOMPARE(watch.device->errorText(), error);
        QCOMPARE(watch.frames.size(), 0);
        watch.device->disconnectDriver();
        if (mode != QLatin1String("silent")) {
            QByteArray said;
            QTRY_VERIFY_WITH_TIMEOUT((said += server.readAll()).contains("sent"), 20000);
            const qsizetype at = said.indexOf("sent ") + 5;
            const qint64 taken = said.mid(at, said.indexOf('\n', at) - at).toLongLong();
            QVERIFY2(taken < 24LL << 20, qPrintable(QString::number(taken)));
        }
    }
};

QTEST_GUILESS_MAIN(NetworkCameraTest)
#include "tst_network_camera.moc"
