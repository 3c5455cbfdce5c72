#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vigilux::video {

// Which capture device a run watches: a camera by driver index, a video
// file played as a camera, the built-in demo scene, or a network camera.
//
// A network camera's password is kept here so the source can be handed on
// whole, but it never appears in the printable form (describe()) nor in
// maskedAddress(); nothing may print `password` or build text from it.
struct CaptureSource {
    enum class Kind { Camera, VideoFile, Demo, Network };
    enum class Transport { Tcp, Udp }; // RTSP only: how the media travels

    Kind kind = Kind::Camera;
    int index = 0; // camera: QMediaDevices::videoInputs()[index]
    QString path;  // video file

    // Network camera: the address without credentials, who logs in, and for
    // a JPEG snapshot address how often it is fetched (0: a stream).
    QString address;
    QString user;
    QString password;
    Transport transport = Transport::Tcp;
    int snapshotIntervalMs = 0;

    static CaptureSource camera(int index);
    static CaptureSource videoFile(const QString& path);
    static CaptureSource demo();
    // A network camera. User name and password written into the address
    // (scheme://user:password@host/) are moved out of it into the fields;
    // `user` and `password` given here win over them.
    static CaptureSource network(const QString& address, const QString& user = {},
                                 const QString& password = {});

    // Schemes a network camera address may use.
    static bool isNetworkAddress(const QString& address);

    // The address as it may be shown: with the user name, and any password
    // (in the credentials or in a query item such as pwd=) replaced by "***".
    QString maskedAddress() const;

    // One line naming the source for status texts and logs, password masked.
    QString describe() const;

    // Reads "--camera N", "--video FILE", "--url ADDRESS" or "--demo" from
    // the program's arguments (the first entry is the program and is
    // skipped). Returns nullopt when none is given; `error` gets a message
    // and the result is nullopt for a malformed or conflicting choice.
    // "--url=ADDRESS" and the like are taken too.
    static std::optional<CaptureSource> fromArguments(const QStringList& arguments,
                                                      QString* error = nullptr);

    // Overwrites in place the password of every "--url ADDRESS" (or
    // "--url=ADDRESS") in main()'s argv with "***", so the process list
    // (/proc/PID/cmdline, read from argv's memory) no longer shows it. Only
    // the bytes change, never the pointers; a masked argument may end in
    // NULs. Call it once the arguments have been read: Qt's arguments()
    // reads the masked text afterwards.
    static void maskPasswordsInArguments(int argc, char* argv[]);

    friend bool operator==(const CaptureSource&, const CaptureSource&) = default;
};

} // namespace vigilux::video
