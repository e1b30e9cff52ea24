#pragma once

#include <QByteArray>
#include <QString>

// The virtual drive's end of the serial line: the master side of a
// pseudo-terminal pair whose slave a program opens like a serial port, or a
// real serial device. On a pty the drive keeps a descriptor of its own slave
// open, because without one poll() on the master reports a hang-up at once,
// over and over.
//
// A pty applies no line settings, but the master sees the slave's termios:
// baud rate and PARODD are visible, PARENB and the data bits are not (the
// driver clears PARENB and forces 8 bits). So a drive on a pty can refuse a
// master at the wrong baud rate or with odd against not-odd parity, but it
// cannot tell even parity from none.
class VDriveLine
{
public:
    struct Settings
    {
        int baudIndex = 4;   // 0..5 = 1200, 2400, 4800, 9600, 19200, 38400
        int parityIndex = 1; // 0 none, 1 even, 2 odd
    };

    VDriveLine() = default;
    ~VDriveLine();
    VDriveLine(const VDriveLine &) = delete;
    VDriveLine &operator=(const VDriveLine &) = delete;

    // A new pty pair in raw mode at the given settings; linkPath, when not
    // empty, becomes a symbolic link to the slave (an existing link there is
    // replaced, any other file is left alone and the open fails).
    bool openPty(const Settings &settings, const QString &linkPath, QString *error);
    // A serial device, set to the given settings, 8 data bits, 1 stop bit.
    bool openDevice(const QString &path, const Settings &settings, QString *error);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    bool isPty() const { return m_pty; }
    int fd() const { return m_fd; }
    // The path a master opens: the pty slave, or the device.
    QString path() const { return m_path; }
    QString linkPath() const { return m_link; }

    // Whether the far end's line settings are ours, as far as the line shows
    // them. Always true on a device, whose hardware does the checking.
    bool masterMatches(const Settings &settings) const;

    // Appends what can be read now; false on a hang-up or error.
    bool read(QByteArray *out);
    // Writes all bytes, waiting a little when the line is full.
    bool write(const QByteArray &bytes);

    static int baudRate(int index);

private:
    int m_fd = -1;
    int m_slaveFd = -1;
    bool m_pty = false;
    QString m_path;
    QString m_link;
};
