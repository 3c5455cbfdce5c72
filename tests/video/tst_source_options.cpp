// The capture source the user chose, kept in options.ini, with the network
// camera's password in the keyring (or scrambled when there is none).
#include "FakeKeyring.h"
#include "core/IniFile.h"
#include "video/NetworkSourceForm.h"
#include "video/SourceOptions.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vigilux;
using video::CaptureSource;
using video::SourceOptions;

Q_DECLARE_METATYPE(CaptureSource)

namespace {

enum class Keys { Working, Failing, None };

const QString Password = QStringLiteral("s3cr@t:пароль");

CaptureSource network(const QString& address, CaptureSource::Transport transport, int snapshotMs) {
    CaptureSource s = CaptureSource::network(address, QStringLiteral("admin"), Password);
    s.transport = transport;
    s.snapshotIntervalMs = snapshotMs;
    return s;
}

} // namespace

class SourceOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<CaptureSource>("source");
        QTest::addColumn<int>("keys");
        const auto rtsp =
            network(QStringLiteral("rtsp://10.0.0.5:554/live"), CaptureSource::Transport::Udp, 0);
        const auto snap = network(QStringLiteral("http://cam.local/snap.jpg?ch=1"),
                                  CaptureSource::Transport::Tcp, 250);
        for (auto [name, keys] :
             {std::pair{"keyring", Keys::Working}, std::pair{"keyring refuses", Keys::Failing},
              std::pair{"no keyring", Keys::None}}) {
            QTest::addRow("rtsp udp, %s", name) << rtsp << int(keys);
            QTest::addRow("snapshot, %s", name) << snap << int(keys);
        }
        QTest::newRow("camera 2") << CaptureSource::camera(2) << int(Keys::Working);
        QTest::newRow("video file")
            << CaptureSource::videoFile(QStringLiteral("/v/a, b.mp4")) << int(Keys::None);
        QTest::newRow("demo") << CaptureSource::demo() << int(Keys::None);
    }
    // What is saved comes back, and the password is never in options.ini
    // as typed; with a working keyring not even scrambled.
    void roundTrip() {
        QFETCH(CaptureSource, source);
        QFETCH(int, keys);
        QTemporaryDir dir;
        core::IniFile ini;
        ini.setFileName(dir.filePath(QStringLiteral("options.ini")));
        test::FakeKeyring keyring;
        keyring.working = Keys(keys) != Keys::Failing;
        platform::Keyring* store = Keys(keys) == Keys::None ? nullptr : &keyring;

        SourceOptions saving(ini, store);
        QSignalSpy saved(&saving, &SourceOptions::saved);
        saving.save(source);
        QVERIFY(saved.wait());
        const bool network = source.kind == CaptureSource::Kind::Network;
        if (network)
            QCOMPARE(saved.at(0).at(0).toBool(), Keys(keys) == Keys::Working);

        QFile file(ini.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(!text.contains(QStringLiteral("s3cr")), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("Pass=")), network && Keys(keys) != Keys::Working);

        SourceOptions loading(ini, store);
        QVERIFY(loading.hasStoredSource());
        QSignalSpy loaded(&loading, &SourceOptions::loaded);
        loading.load();
        QVERIFY(loaded.wait());
        QVERIFY(loaded.at(0).at(1).toString().isEmpty());
        QCOMPARE(loaded.at(0).at(0).value<CaptureSource>(), source);
    }

    // Credentials typed into the address are stored apart from it; a
    // switch to a local camera keeps the network camera for later; a file
    // edited by hand with nonsense falls back to the first camera.
    void storedForms() {
        QTemporaryDir dir;
        core::IniFile ini;
        ini.setFileName(dir.filePath(QStringLiteral("options.ini")));
        SourceOptions options(ini, nullptr);
        QVERIFY(!options.hasStoredSource());
        QSignalSpy saved(&options, &SourceOptions::saved);
        options.save(CaptureSource::network(QStringLiteral("rtsp://bob:s3cr%40t@cam/live")));
        QVERIFY(saved.wait());
        QCOMPARE(ini.read(QStringLiteral("Url"), QStringLiteral("Network")),
                 QStringLiteral("rtsp://cam/live"));
        QCOMPARE(ini.read(QStringLiteral("User"), QStringLiteral("Network")),
                 QStringLiteral("bob"));
        options.save(CaptureSource::camera(1));
        QVERIFY(saved.wait());

        QSignalSpy loaded(&options, &SourceOptions::loaded);
        options.load();
        QVERIFY(loaded.wait());
        auto s = loaded.at(0).at(0).value<CaptureSource>();
        QCOMPARE(s.kind, CaptureSource::Kind::Camera);
        QCOMPARE(s.index, 1);
        QCOMPARE(s.address, QStringLiteral("rtsp://cam/live"));
        QCOMPARE(s.password, QStringLiteral("s3cr@t"));

        ini.write(QStringLiteral("network"), QStringLiteral("Source"), QStringLiteral("Capture"));
        ini.write(QStringLiteral("ftp://x"), QStringLiteral("Url"), QStringLiteral("Network"));
        options.load();
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.at(1).at(0).value<CaptureSource>().kind, CaptureSource::Kind::Camera);
    }

    // The dialog's fields: which apply to the address, and what is refused.
    void form_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("transport");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<bool>("usable");
        QTest::newRow("rtsp") << "rtsp://cam/live" << true << false << true;
        QTest::newRow("rtsps upper case") << " RTSPS://cam/live " << true << false << true;
        QTest::newRow("https") << "https://cam/snap.jpg" << false << true << true;
        QTest::newRow("empty") << "  " << false << false << false;
        QTest::newRow("no host") << "http:///x" << false << true << false;
        QTest::newRow("other scheme") << "ftp://cam/x" << false << false << false;
    }
    void form() {
        QFETCH(QString, address);
        QFETCH(bool, transport);
        QFETCH(bool, snapshot);
        QFETCH(bool, usable);
        video::NetworkSourceForm f;
        f.address = address;
        f.transport = CaptureSource::Transport::Udp;
        f.snapshotMs = 5;
        QCOMPARE(f.transportApplies(), transport);
        QCOMPARE(f.snapshotApplies(), snapshot);
        QCOMPARE(f.problem().isEmpty(), usable);
        if (!usable)
            return;
        const CaptureSource s = f.source();
        // UDP only for RTSP; an interval only for HTTP, never below the floor.
        QCOMPARE(s.transport == CaptureSource::Transport::Udp, transport);
        QCOMPARE(s.snapshotIntervalMs, snapshot ? video::NetworkSourceForm::MinSnapshotMs : 0);
    }
};

QTEST_GUILESS_MAIN(SourceOptionsTest)
#include "tst_source_options.moc"
