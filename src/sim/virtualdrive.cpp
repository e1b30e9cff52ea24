/*
 * Plays one inverter, plus any listed stations, on a serial device or a pseudo-terminal. A worker
 * thread started by start waits in ppoll on the line and an eventfd and collects bytes into
 * frames. dispatch picks the addressed drive, answers in the Morvane or MODBUS format, applies the
 * test faults, and queues the reply with a due time that sendDue keeps. Public methods and the
 * worker share the configuration, simulations, faults, counters and log under one mutex. A request
 * counts as handled in finishFrame when it ends without a reply or its reply is written, which
 * wakes waitForHandled.
 */
#include "sim/virtualdrive.h"

#include "base/appstate.h"
#include "base/inifile.h"
#include "comm/frames.h"
#include "model/catalogue.h"
#include "sim/vdriveline.h"
#include "sim/vdrivesimulation.h"

#include <QElapsedTimer>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// qCDebug output of both categories stays off unless debug logging is enabled for them.
Q_LOGGING_CATEGORY(lcVdrive, "dxk.vdrive", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVdriveRaw, "dxk.vdrive.raw", QtInfoMsg)

using namespace Frames;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr quint16 kDisplay = 0xFC10;
// The most registers one MODBUS function 03 read may ask for.
constexpr int kModbusMaxRegisters = 125;

// Standard MODBUS exception codes.
enum ExceptionCode : quint8 { IllegalFunction = 1, IllegalAddress = 2, IllegalValue = 3, DeviceFailure = 4 };

void resealMorvane(QByteArray &f)
{
    // Rewrites the final byte with sumCheck(f, size − 2), so a frame altered after encoding still
    // carries a matching check.
    f[f.size() - 1] = char(sumCheck(f, int(f.size()) - 2));
}

void resealModbus(QByteArray &f)
{
    // CRC over all but the last two bytes, stored low byte first as MODBUS RTU sends it.
    const quint16 crc = crc16(f.constData(), f.size() - 2);
    f[f.size() - 2] = char(crc & 0xFF);
    f[f.size() - 1] = char(crc >> 8);
}

// Microseconds until a moment, so replies leave on time and not up to a
// millisecond late (line timing is measured against them).
qint64 usUntil(SteadyClock::time_point due, SteadyClock::time_point now)
{
    // Rounded up, so a wait never ends before the due time; 0 once that time has passed.
    if (due <= now)
        return 0;
    return qint64(std::chrono::ceil<std::chrono::microseconds>(due - now).count());
}

struct Outgoing
{
    // A reply waiting in the worker's queue until its due time.
    QByteArray bytes;
    SteadyClock::time_point due;
};

// Each count acts on that many coming replies and counts down; 0 switches the fault off.
struct Faults
{
    int drop = 0;
    int corrupt = 0;
    int wrongEcho = 0;
    int exception = 0;
    quint8 exceptionCode = DeviceFailure;
    int delayMs = 0;       // the next reply
    int lateCount = 0;     // replies late by lateMs; -1 every one
    int lateMs = 0;
    int noise = 0;
    quint8 noiseByte = 0;
    bool echo = false;
    int vanishAfter = -1;  // replies until the port goes away at the next request
};

} // namespace

// All state behind VirtualDrive. The mutex guards what both the worker and callers touch, and is
// mutable so const getters can lock it.
struct VirtualDrive::Impl
{
    Config cfg;
    QString error;
    mutable std::mutex mutex;
    mutable std::condition_variable handledCv;
    std::thread worker;
    std::atomic<bool> stopping{false};
    // stop writes to this eventfd so ppoll wakes and sees stopping.
    int wakeFd = -1;
    bool started = false;

    VDriveLine line;
    VDriveSimulation sim;
    Faults faults;
    Counters counters;
    QList<Seen> log;
    std::deque<Outgoing> outgoing; // the worker's own
    // Communication numbers that never get an answer, parsed from cfg.silent.
    QList<quint16> silent;
    // The other drives on the line, by inverter number.
    std::vector<std::pair<int, std::unique_ptr<VDriveSimulation>>> stations;

    bool load();
    bool loadStations();
    void resolveLine(const IniFile &info);
    // The drive a frame is for and its inverter number; nullptr: another drive's.
    VDriveSimulation *stationFor(const ParsedRequest &p, int *number);
    void broadcastToStations(const ParsedRequest &p);
    void loop();
    void consume(QByteArray &rx, SteadyClock::time_point at);
    int takeFrame(const QByteArray &rx, SteadyClock::time_point at);
    void dispatch(const ParsedRequest &p, const QByteArray &frame, SteadyClock::time_point at);
    bool addressedToUs(const ParsedRequest &p) const;
    std::optional<QByteArray> answerMorvane(const ParsedRequest &p, VDriveSimulation &drive);
    std::optional<QByteArray> answerModbus(const ParsedRequest &p, quint8 function, VDriveSimulation &drive);
    std::optional<QByteArray> answerModbusRead(const ParsedRequest &p, quint8 address, VDriveSimulation &drive);
    QByteArray applyFaults(QByteArray reply, const ParsedRequest &p, quint8 function, int *delayMs);
    void sendDue(SteadyClock::time_point now);
    void finishFrame();
    bool echoing()
    {
        // Locked because setEchoRequests changes it from another thread.
        std::lock_guard lock(mutex);
        return faults.echo;
    }
    quint8 ownModbusAddress() const
    {
        // 1..247 are the valid MODBUS slave addresses; any other inverter number answers as
        // ModbusDefaultAddress.
        return cfg.number >= 1 && cfg.number <= 247 ? quint8(cfg.number) : ModbusDefaultAddress;
    }
};

// ---------------------------------------------------------------- set-up

bool VirtualDrive::resolveChoice(Config &c, QString *error)
{
    AppState state;
    // An empty base directory means the current one, and an empty data folder means the AppState
    // default below it.
    state.setBaseDir(c.baseDir.isEmpty() ? QStringLiteral(".") : c.baseDir);
    if (c.dataFolder.isEmpty())
        c.dataFolder = joinPath(state.baseDir, state.dataFolder());
    Catalogue cat;
    cat.load(c.dataFolder);
    if (cat.typeNames().isEmpty()) {
        *error = QStringLiteral("no inverter data in %1").arg(c.dataFolder);
        return false;
    }
    // With no type given, the last choice in the settings is used only if its type, CPU and form
    // all still exist. Otherwise the first type is taken, and CPU and form are picked below.
    if (c.type.isEmpty()) {
        const Settings &s = state.settings;
        const QString t = s.readString(QStringLiteral("Default"), QStringLiteral("InvType"));
        const QString cpu = s.readString(QStringLiteral("Default"), QStringLiteral("InvCpu"));
        const QString form = s.readString(QStringLiteral("Default"), QStringLiteral("InvForm"));
        const bool last = cat.typeNames().contains(t) && cat.cpuVersions(t).contains(cpu)
                          && cat.forms(t, cpu).contains(form);
        c.type = last ? t : cat.typeNames().first();
        c.cpu = last ? cpu : QString();
        c.form = last ? form : QString();
    }
    const QStringList cpus = cat.cpuVersions(c.type);
    // A given type must be in the catalogue with at least one CPU version. An empty CPU or form
    // takes the first one listed.
    if (!cat.typeNames().contains(c.type) || cpus.isEmpty()) {
        *error = QStringLiteral("type %1 has no data folder in %2").arg(c.type, c.dataFolder);
        return false;
    }
    if (c.cpu.isEmpty())
        c.cpu = cpus.first();
    const QStringList forms = cat.forms(c.type, c.cpu);
    if (!cpus.contains(c.cpu) || forms.isEmpty()) {
        *error = QStringLiteral("%1 has no CPU version %2 with forms").arg(c.type, c.cpu);
        return false;
    }
    if (c.form.isEmpty())
        c.form = forms.first();
    // A named form must belong to that type and CPU.
    if (!forms.contains(c.form)) {
        *error = QStringLiteral("%1(%2) has no form %3").arg(c.type, c.cpu, c.form);
        return false;
    }
    return true;
}

bool VirtualDrive::Impl::load()
{
    if (!resolveChoice(cfg, &error))
        return false;
    // Without a clock, milliseconds since this load are used. The shared timer lives in every copy
    // of the function, and the stations get the same clock, so all drives share one time base.
    if (!cfg.clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        cfg.clock = [timer] { return timer->elapsed(); };
    }
    const VDriveSimulation::Choice choice{cfg.dataFolder, cfg.type, cfg.cpu, cfg.form, cfg.language, cfg.special};
    if (!sim.load(choice, cfg.clock, &error))
        return false;
    // Line settings need the data directory, which is known only after the simulation has loaded.
    resolveLine(IniFile(joinPath(sim.registers().dataDir(), QStringLiteral("Info.ini"))));
    silent.clear();
    // Entries that parse cannot read are skipped.
    for (const QString &s : std::as_const(cfg.silent))
        if (const auto no = VDriveRegisters::parse(s))
            silent << *no;
    return loadStations();
}

bool VirtualDrive::Impl::loadStations()
{
    stations.clear();
    for (const Station &st : std::as_const(cfg.stations)) {
        // A station may not use the main drive's number.
        if (st.number == cfg.number) {
            error = QStringLiteral("inverter number %1 is played twice").arg(st.number);
            return false;
        }
        // A station inherits the main configuration. A different type clears CPU and form, so
        // resolveChoice picks that type's first ones, while a given CPU or form overrides them.
        Config own = cfg;
        if (!st.type.isEmpty() && st.type != cfg.type) {
            own.type = st.type;
            own.cpu.clear();
            own.form.clear();
        }
        if (!st.cpu.isEmpty())
            own.cpu = st.cpu;
        if (!st.form.isEmpty())
            own.form = st.form;
        if (!resolveChoice(own, &error))
            return false;
        auto drive = std::make_unique<VDriveSimulation>();
        const VDriveSimulation::Choice choice{own.dataFolder, own.type, own.cpu, own.form, own.language, own.special};
        // A station that fails to load fails the whole load, with error saying why.
        if (!drive->load(choice, cfg.clock, &error))
            return false;
        stations.emplace_back(st.number, std::move(drive));
    }
    return true;
}

void VirtualDrive::Impl::resolveLine(const IniFile &info)
{
    // The drive's own defaults; missing keys as the setup window's defaults.
    const QString s = QStringLiteral("Def Comms");
    // Returns a key's value plus its "_B" companion (0 when absent), and only when the main key
    // exists: Baudrate=3 with Baudrate_B=1 gives 4.
    auto defComm = [&](const QString &key, int fallback) {
        if (!info.hasKey(s, key))
            return fallback;
        return info.readInteger(s, key, fallback) + info.readInteger(s, key + QStringLiteral("_B"), 0);
    };
    // Only an index outside its range, such as -1, takes the file's default. A default that is
    // also out of range falls to 4 for baud or 1 for parity.
    if (cfg.baudIndex < 0 || cfg.baudIndex > 5)
        cfg.baudIndex = defComm(QStringLiteral("Baudrate"), 4);
    if (cfg.baudIndex < 0 || cfg.baudIndex > 5)
        cfg.baudIndex = 4;
    if (cfg.parityIndex < 0 || cfg.parityIndex > 2)
        cfg.parityIndex = defComm(QStringLiteral("Parity"), 1);
    if (cfg.parityIndex < 0 || cfg.parityIndex > 2)
        cfg.parityIndex = 1;
    // A negative inverter number means none was given; the file's InvNo is used, held within
    // 0..247.
    if (cfg.number < 0)
        cfg.number = qBound(0, defComm(QStringLiteral("InvNo"), 0), 247);
}

// ---------------------------------------------------------------- line

void VirtualDrive::Impl::loop()
{
    QByteArray rx;
    SteadyClock::time_point lastRx;
    // Bytes of an unfinished frame are forgotten after this silence.
    const double charMs = (cfg.parityIndex ? 11.0 : 10.0) * 1000.0 / VDriveLine::baudRate(cfg.baudIndex);
    const auto gap = std::chrono::milliseconds(qMax(20, int(std::ceil(4 * charMs))));
    while (!stopping.load()) {
        const auto now = SteadyClock::now();
        // -1 waits without end. Otherwise the wait ends at the nearer of the next due reply and
        // the end of the silence gap.
        qint64 timeout = -1;
        if (!outgoing.empty())
            timeout = usUntil(outgoing.front().due, now);
        if (!rx.isEmpty()) {
            const qint64 quiet = usUntil(lastRx + gap, now);
            timeout = timeout < 0 ? quiet : qMin(timeout, quiet);
        }
        pollfd fds[2] = {{line.fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // Microseconds are split into seconds and nanoseconds for ppoll.
        const timespec wait{time_t(timeout / 1000000), long(timeout % 1000000) * 1000};
        // EINTR just loops again; any other ppoll error ends the worker.
        if (::ppoll(fds, 2, timeout < 0 ? nullptr : &wait, nullptr) < 0 && errno != EINTR)
            break;
        // Reading the eventfd resets it; otherwise ppoll would keep returning at once.
        if (fds[1].revents & POLLIN) {
            quint64 v = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd, &v, sizeof v);
        }
        bool lineTrouble = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (fds[0].revents & POLLIN) {
            const qsizetype before = rx.size();
            // A failed read that brought no bytes counts as trouble, like a hang-up.
            lineTrouble = !line.read(&rx) && rx.size() == before;
            if (rx.size() > before) {
                lastRx = SteadyClock::now();
                qCDebug(lcVdriveRaw).noquote() << "rx" << rx.mid(before).toHex(' ');
                // Echo sends the received bytes straight back, as on a line that hears itself.
                if (echoing())
                    line.write(rx.mid(before));
                // Frames are taken as soon as bytes arrive; whatever remains waits for more.
                consume(rx, lastRx);
            }
        }
        if (lineTrouble) // a device that went away: do not spin
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sendDue(SteadyClock::now());
        // Bytes still unfinished after the gap are dropped and counted as one bad frame.
        if (!rx.isEmpty() && SteadyClock::now() - lastRx >= gap) {
            qCDebug(lcVdriveRaw).noquote() << "dropped unfinished" << rx.toHex(' ');
            std::lock_guard lock(mutex);
            ++counters.badFrames;
            rx.clear();
        }
    }
}

void VirtualDrive::Impl::consume(QByteArray &rx, SteadyClock::time_point at)
{
    // The lock stays held through parsing, dispatch and the simulation work dispatch triggers.
    std::lock_guard lock(mutex);
    while (!rx.isEmpty()) {
        const int taken = takeFrame(rx, at);
        // 0 means rx starts with an incomplete frame, so the loop waits for more bytes.
        if (taken == 0)
            break;
        rx.remove(0, taken);
    }
}

int VirtualDrive::Impl::takeFrame(const QByteArray &rx, SteadyClock::time_point at)
{
    // In Auto mode the first byte decides: MorvaneStart means Morvane, anything else MODBUS.
    const bool morvane = cfg.protocol == Protocol::Morvane
                         || (cfg.protocol == Protocol::Auto && quint8(rx.at(0)) == MorvaneStart);
    if (morvane) {
        const ParsedRequest p = parseMorvaneRequest(rx);
        if (p.length == 0)
            return 0;
        if (!p.valid) { // no frame starts here: look from the next byte on
            ++counters.badFrames;
            return 1;
        }
        dispatch(p, rx.left(p.length), at);
        return p.length;
    }
    // MODBUS requests are taken as 8 bytes: address, function, two register bytes, two value or
    // quantity bytes and two CRC bytes. A CRC mismatch skips one byte to find the next frame.
    if (rx.size() < 8)
        return 0;
    const quint16 crc = crc16(rx.constData(), 6);
    if (quint8(rx.at(6)) != (crc & 0xFF) || quint8(rx.at(7)) != (crc >> 8)) {
        ++counters.badFrames;
        return 1;
    }
    ParsedRequest p = parseModbusRequest(rx);
    p.valid = true; // an unknown function is still a frame: it gets exception 01
    dispatch(p, rx.left(8), at);
    return 8;
}

bool VirtualDrive::Impl::addressedToUs(const ParsedRequest &p) const
{
    // Morvane accepts a frame without an address (negative), the broadcast address or our own
    // number. MODBUS accepts the default address, broadcast 0, or our number when it is above 0.
    if (p.protocol == Frames::Protocol::Morvane)
        return p.address < 0 || p.address == MorvaneBroadcast || p.address == cfg.number;
    return p.address == ModbusDefaultAddress || p.address == 0 || (cfg.number > 0 && p.address == cfg.number);
}

VDriveSimulation *VirtualDrive::Impl::stationFor(const ParsedRequest &p, int *number)
{
    *number = cfg.number;
    // The main drive is checked before the stations are searched.
    if (addressedToUs(p))
        return &sim;
    // A MODBUS drive has no address 0 of its own: that is the broadcast.
    for (auto &[n, drive] : stations) {
        if (p.address == n && (p.protocol == Frames::Protocol::Morvane || n > 0)) {
            *number = n;
            return drive.get();
        }
    }
    return nullptr;
}

void VirtualDrive::Impl::broadcastToStations(const ParsedRequest &p)
{
    // A request with command 'R' is not passed to the stations. Otherwise each station is advanced
    // and answers, with its reply discarded; MODBUS requests are passed as function 06.
    if (p.command == 'R')
        return;
    for (auto &[n, drive] : stations) {
        drive->advance();
        if (p.protocol == Frames::Protocol::Morvane)
            answerMorvane(p, *drive);
        else
            answerModbus(p, 0x06, *drive);
    }
}

void VirtualDrive::Impl::finishFrame()
{
    // Counts the request and wakes every waitForHandled.
    ++counters.handled;
    handledCv.notify_all();
}

void VirtualDrive::Impl::dispatch(const ParsedRequest &p, const QByteArray &frame, SteadyClock::time_point at)
{
    ++counters.requests;
    // vanishAfter reaches 0 once the set number of replies has been sent. The next request then
    // closes the line and drops any pending replies.
    if (faults.vanishAfter == 0) {
        // Unplugged while the master asks: its side hangs up, nothing more
        // is heard. (Gone right after a reply, the reply would go too.)
        qCDebug(lcVdrive) << "port gone";
        line.close();
        outgoing.clear();
        finishFrame();
        return;
    }
    const VDriveLine::Settings settings{cfg.baudIndex, cfg.parityIndex};
    // When masterMatches reports that the master's line settings differ from the drive's, the
    // request is counted and gets no answer.
    if (!line.masterMatches(settings)) {
        ++counters.lineMismatch;
        finishFrame();
        return;
    }
    int number = 0;
    VDriveSimulation *drive = stationFor(p, &number);
    if (!drive) {
        ++counters.notForUs;
        finishFrame();
        return;
    }
    // Logged before silence and faults apply, so the log holds every request that reached a played
    // drive.
    log.append({p.command, QStringLiteral("%1").arg(p.comNo, 4, 16, QLatin1Char('0')).toUpper(), p.value, p.address,
                p.quantity});
    const bool toAll = p.protocol == Frames::Protocol::Modbus ? p.address == 0 : p.address == MorvaneBroadcast;
    // Stations take a broadcast before the addressed drive answers it.
    if (toAll)
        broadcastToStations(p);
    // A silenced inverter number is neither answered nor changed by the request itself; stations
    // have already taken a broadcast above.
    if (cfg.silentNumbers.contains(number)) {
        ++counters.silenced;
        finishFrame();
        return;
    }
    // The drive is advanced to now before it answers, so its monitors are current.
    drive->advance();
    const quint8 function = p.protocol == Frames::Protocol::Modbus ? quint8(frame.at(1)) : 0;
    const std::optional<QByteArray> reply =
        p.protocol == Frames::Protocol::Morvane ? answerMorvane(p, *drive) : answerModbus(p, function, *drive);
    // No reply means a silent or unknown number or an unsupported command; it is counted as
    // silenced.
    if (!reply) {
        ++counters.silenced;
        finishFrame();
        return;
    }
    // With silentBroadcast the addressed drive still acts on a broadcast, but its reply is not
    // sent.
    if (toAll && cfg.silentBroadcast) {
        ++counters.broadcasts;
        finishFrame();
        return;
    }
    if (faults.drop > 0) {
        --faults.drop;
        ++counters.dropped;
        finishFrame();
        return;
    }
    int delayMs = 0;
    const QByteArray bytes = applyFaults(*reply, p, function, &delayMs);
    // The due time counts from the moment the request's last bytes were read.
    auto due = at + std::chrono::milliseconds(delayMs);
    // Line timing adds the wire time of request and reply plus the latency: 8 + 7 bytes at 10 bits
    // and 9600 baud give 15.625 ms.
    if (cfg.lineTiming) {
        const double bits = cfg.parityIndex ? 11.0 : 10.0;
        const double wireMs = double(frame.size() + bytes.size()) * bits * 1000.0 / VDriveLine::baudRate(cfg.baudIndex);
        due += std::chrono::microseconds(qint64(std::ceil(wireMs * 1000.0))) + std::chrono::milliseconds(cfg.latencyMs);
    }
    // One request at a time: a request that came while a reply was still
    // pending is answered a reaction time after that reply, never with it.
    constexpr auto busyReaction = std::chrono::milliseconds(10);
    // For example, with a reply pending for 100 ms, a new one due at 95 ms moves to 110 ms.
    if (!outgoing.empty() && due < outgoing.back().due + busyReaction)
        due = outgoing.back().due + busyReaction;
    outgoing.push_back({bytes, due});
}

QByteArray VirtualDrive::Impl::applyFaults(QByteArray reply, const ParsedRequest &p, quint8 function, int *delayMs)
{
    const bool modbus = p.protocol == Frames::Protocol::Modbus;
    // The exception fault applies to MODBUS only and takes precedence over the wrong-echo fault.
    // The exception frame keeps the reply's address byte.
    if (modbus && faults.exception > 0) {
        --faults.exception;
        reply = encodeModbusException(quint8(reply.at(0)), function, faults.exceptionCode);
    } else if (faults.wrongEcho > 0) {
        --faults.wrongEcho;
        if (!modbus) {
            // The offset skips the start byte, an address byte when present, one byte for long
            // data, and the command byte; the low bit of the byte after it flips. In the FC10
            // frame built below with an address, at is 3 and byte 4 is the number's low byte.
            const int at = 1 + (p.address >= 0 ? 1 : 0) + (p.longData ? 1 : 0) + 1;
            reply[at + 1] = char(quint8(reply.at(at + 1)) ^ 0x01);
            resealMorvane(reply);
        } else if (quint8(reply.at(1)) == 0x06) {
            reply[3] = char(quint8(reply.at(3)) ^ 0x01);
            resealModbus(reply);
        } else { // a read reply names no register: another drive answers
            reply[0] = char(quint8(reply.at(0)) ^ 0x01);
            resealModbus(reply);
        }
    }
    // Corruption flips the last byte after any resealing, so its check no longer matches.
    if (faults.corrupt > 0) {
        --faults.corrupt;
        reply[reply.size() - 1] = char(quint8(reply.at(reply.size() - 1)) ^ 0xFF);
    }
    *delayMs = faults.delayMs;
    faults.delayMs = 0;
    // delayNextReply acts only once. A positive lateCount delays that many replies and a negative
    // one delays every reply; both delays add up.
    if (faults.lateCount != 0) {
        *delayMs += faults.lateMs;
        if (faults.lateCount > 0)
            --faults.lateCount;
    }
    if (faults.noise > 0) {
        --faults.noise;
        // Noise goes in front of the finished reply, after its check.
        reply.prepend(char(faults.noiseByte));
    }
    return reply;
}

void VirtualDrive::Impl::sendDue(SteadyClock::time_point now)
{
    // Replies leave in queue order once due. Due times in the queue never decrease, because
    // dispatch moves a new one to at least 10 ms after the last.
    while (!outgoing.empty() && outgoing.front().due <= now) {
        const QByteArray bytes = outgoing.front().bytes;
        outgoing.pop_front();
        // Written without the lock, which is then taken for counters and faults.
        const bool ok = line.write(bytes);
        qCDebug(lcVdriveRaw).noquote() << (ok ? "tx" : "tx failed") << bytes.toHex(' ');
        std::lock_guard lock(mutex);
        if (ok)
            ++counters.replies;
        // A failed write still finishes the request, but only replies that were sent are counted.
        finishFrame();
        // Each sent reply brings vanishAfter one step closer to 0.
        if (faults.vanishAfter > 0)
            --faults.vanishAfter;
    }
}

// ---------------------------------------------------------------- protocols

std::optional<QByteArray> VirtualDrive::Impl::answerMorvane(const ParsedRequest &p, VDriveSimulation &drive)
{
    const quint16 no = p.comNo;
    // Silent numbers get no reply at all.
    if (silent.contains(no))
        return std::nullopt;
    if (p.command == 'R' && no == kDisplay) {
        // The display block: ten data bytes, never with "L".
        QByteArray f;
        f.append(char(MorvaneStart));
        if (p.address >= 0)
            f.append(char(p.address));
        f.append(p.command);
        f.append(char(no >> 8));
        f.append(char(no & 0xFF));
        f.append(drive.displayBlock());
        // Placeholder for the check byte, which resealMorvane fills in.
        f.append('\0');
        resealMorvane(f);
        return f;
    }
    const VDriveRegisters &regs = drive.registers();
    // A number with no cell gets no reply.
    if (!regs.contains(no))
        return std::nullopt;
    // P writes RAM only and W also writes EEPROM. The write result is not reported: the reply
    // carries the RAM value after the write, so a refused write answers with the old value.
    if (p.command == 'P' || p.command == 'W')
        drive.write(no, regs.fromWord(no, p.value, p.longData ? 4 : 2), p.command == 'W');
    else if (p.command != 'R')
        return std::nullopt;
    // Negative values go out in two's complement: -1 becomes 0xFFFFFFFF before encoding.
    return encodeMorvaneReply(p, quint32(regs.ramOr(no, 0)));
}

std::optional<QByteArray> VirtualDrive::Impl::answerModbus(const ParsedRequest &p, quint8 function,
                                                           VDriveSimulation &drive)
{
    // A broadcast (address 0) is answered under the drive's own address.
    const quint8 address = p.address == 0 ? ownModbusAddress() : quint8(p.address);
    // Functions other than 03 and 06 get exception 01, even for silent numbers.
    if (function != 0x03 && function != 0x06)
        return encodeModbusException(address, function, IllegalFunction);
    const quint16 no = p.comNo;
    if (silent.contains(no))
        return std::nullopt;
    if (function == 0x03)
        return answerModbusRead(p, address, drive);
    // A MODBUS write always goes to RAM and EEPROM; read-only and locked numbers both answer
    // exception 04.
    switch (drive.write(no, drive.registers().fromWord(no, p.value, 2), true)) {
    case VDriveRegisters::WriteResult::Ok: return encodeModbusWriteReply(address, no, quint16(p.value));
    case VDriveRegisters::WriteResult::Unknown: return encodeModbusException(address, function, IllegalAddress);
    case VDriveRegisters::WriteResult::clamped: return encodeModbusException(address, function, IllegalValue);
    case VDriveRegisters::WriteResult::ReadOnly:
    case VDriveRegisters::WriteResult::Locked: break;
    }
    return encodeModbusException(address, function, DeviceFailure);
}

std::optional<QByteArray> VirtualDrive::Impl::answerModbusRead(const ParsedRequest &p, quint8 address,
                                                               VDriveSimulation &drive)
{
    constexpr quint8 function = 0x03;
    const quint16 no = p.comNo;
    if (p.quantity < 1 || p.quantity > kModbusMaxRegisters)
        return encodeModbusException(address, function, IllegalValue);
    QList<quint16> words;
    if (no == kDisplay) {
        // The display block is ten bytes, so at most five registers. Word k holds bytes 2k and
        // 2k+1, high byte first, so two registers give D0D1 and D2D3.
        if (p.quantity > 5)
            return encodeModbusException(address, function, IllegalAddress);
        const QByteArray block = drive.displayBlock();
        for (int k = 0; k < p.quantity; ++k)
            words << quint16((quint8(block.at(2 * k)) << 8) | quint8(block.at(2 * k + 1)));
        return encodeModbusReadReply(address, words);
    }
    int from = no;
    // Refuse answers any multi-register read with exception 02; Shifted starts the read one number
    // later.
    if (p.quantity > 1 && cfg.blockReads == BlockReads::Refuse)
        return encodeModbusException(address, function, IllegalAddress);
    if (p.quantity > 1 && cfg.blockReads == BlockReads::Shifted)
        ++from;
    // Only the first requested number must exist, and with Shifted not even that. Missing later
    // numbers, and any past FFFF, read as 0. Values are cut to 16 bits, so -1 reads 0xFFFF.
    for (int k = 0; k < p.quantity; ++k) {
        const std::optional<qint64> v = from + k > 0xFFFF ? std::nullopt : drive.registers().ram(quint16(from + k));
        if (!v && from == no)
            return encodeModbusException(address, function, IllegalAddress);
        words << quint16(v.value_or(0));
    }
    return encodeModbusReadReply(address, words);
}

// ---------------------------------------------------------------- public

VirtualDrive::VirtualDrive() : VirtualDrive(Config())
{
}

VirtualDrive::VirtualDrive(Config config) : d(std::make_unique<Impl>())
{
    // Only the configuration is stored; nothing loads or opens until start.
    d->cfg = std::move(config);
}

VirtualDrive::~VirtualDrive()
{
    // Joins the worker before Impl goes away, because the thread holds a raw pointer to it.
    stop();
}

bool VirtualDrive::start()
{
    // A running worker is stopped and joined first. The mutex is then held through load and open,
    // so the new worker waits for it in consume.
    stop();
    std::lock_guard lock(d->mutex);
    // Error, counters, faults and queue start fresh, while the request log and the blockReads
    // setting are kept.
    d->error.clear();
    d->counters = {};
    d->faults = {};
    d->outgoing.clear();
    if (!d->load())
        return false;
    const VDriveLine::Settings settings{d->cfg.baudIndex, d->cfg.parityIndex};
    // Without a device path a pseudo-terminal is opened, linked at linkPath.
    const bool open = d->cfg.devicePath.isEmpty() ? d->line.openPty(settings, d->cfg.linkPath, &d->error)
                                                  : d->line.openDevice(d->cfg.devicePath, settings, &d->error);
    if (!open)
        return false;
    // Non-blocking, so draining it in loop never blocks.
    d->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wakeFd < 0) {
        d->error = QStringLiteral("eventfd failed");
        d->line.close();
        return false;
    }
    d->stopping = false;
    // The thread holds Impl's raw pointer; stop joins it before d can be destroyed.
    d->worker = std::thread([impl = d.get()] { impl->loop(); });
    d->started = true;
    qCDebug(lcVdrive).noquote() << "playing" << d->cfg.type + u'(' + d->cfg.cpu + u')' + d->cfg.form << "on"
                                << d->line.path();
    return true;
}

void VirtualDrive::stop()
{
    // Nothing to do without a running worker.
    if (!d->worker.joinable())
        return;
    d->stopping = true;
    const quint64 one = 1;
    // Writing the eventfd wakes ppoll, so the loop sees stopping.
    [[maybe_unused]] const ssize_t n = ::write(d->wakeFd, &one, sizeof one);
    // Joined before locking, because the worker takes the same mutex in consume.
    d->worker.join();
    std::lock_guard lock(d->mutex);
    ::close(d->wakeFd);
    d->wakeFd = -1;
    d->line.close();
    d->outgoing.clear();
    d->started = false;
}

bool VirtualDrive::isStarted() const
{
    std::lock_guard lock(d->mutex);
    return d->started;
}

QString VirtualDrive::errorString() const
{
    std::lock_guard lock(d->mutex);
    return d->error;
}

VirtualDrive::Config VirtualDrive::config() const
{
    std::lock_guard lock(d->mutex);
    return d->cfg;
}

QString VirtualDrive::slavePath() const
{
    std::lock_guard lock(d->mutex);
    return d->line.path();
}

int VirtualDrive::typeCode() const
{
    std::lock_guard lock(d->mutex);
    return d->sim.typeCode();
}

int VirtualDrive::formCode() const
{
    std::lock_guard lock(d->mutex);
    return d->sim.formCode();
}

int VirtualDrive::cpuNumber() const
{
    std::lock_guard lock(d->mutex);
    return d->sim.cpuNumber();
}

std::optional<qint64> VirtualDrive::value(const QString &comNo) const
{
    std::lock_guard lock(d->mutex);
    const auto no = VDriveRegisters::parse(comNo);
    if (!no)
        return std::nullopt;
    // Monitors are brought up to the clock before the read. These methods reach only the main
    // drive, never the stations.
    d->sim.advance();
    return d->sim.registers().ram(*no);
}

std::optional<qint64> VirtualDrive::eepromValue(const QString &comNo) const
{
    std::lock_guard lock(d->mutex);
    const auto no = VDriveRegisters::parse(comNo);
    // No advance is needed here; RAM-only numbers give nullopt.
    return no ? d->sim.registers().eeprom(*no) : std::nullopt;
}

bool VirtualDrive::setValue(const QString &comNo, qint64 value)
{
    std::lock_guard lock(d->mutex);
    const auto no = VDriveRegisters::parse(comNo);
    // set skips the line's checks and also writes EEPROM.
    return no && d->sim.registers().set(*no, value);
}

void VirtualDrive::powerCycle()
{
    std::lock_guard lock(d->mutex);
    d->sim.powerCycle();
}

void VirtualDrive::setTrip(int code)
{
    std::lock_guard lock(d->mutex);
    d->sim.setTrip(code);
}

void VirtualDrive::clearTrip()
{
    std::lock_guard lock(d->mutex);
    d->sim.setTrip(0);
}

void VirtualDrive::setAlarm(quint16 bits)
{
    std::lock_guard lock(d->mutex);
    d->sim.setAlarm(bits);
}

void VirtualDrive::setLoad(int percent)
{
    std::lock_guard lock(d->mutex);
    d->sim.setLoad(percent);
}

bool VirtualDrive::runCommand() const
{
    std::lock_guard lock(d->mutex);
    return d->sim.runCommand();
}

double VirtualDrive::outputFrequency() const
{
    std::lock_guard lock(d->mutex);
    d->sim.advance();
    return d->sim.outputFrequency();
}

QByteArray VirtualDrive::displayBlock() const
{
    std::lock_guard lock(d->mutex);
    d->sim.advance();
    return d->sim.displayBlock();
}

void VirtualDrive::dropReplies(int count)
{
    std::lock_guard lock(d->mutex);
    // Negative counts are taken as 0.
    d->faults.drop = qMax(0, count);
}

void VirtualDrive::corruptReplies(int count)
{
    std::lock_guard lock(d->mutex);
    d->faults.corrupt = qMax(0, count);
}

void VirtualDrive::wrongEchoReplies(int count)
{
    std::lock_guard lock(d->mutex);
    d->faults.wrongEcho = qMax(0, count);
}

void VirtualDrive::delayNextReply(int ms)
{
    std::lock_guard lock(d->mutex);
    d->faults.delayMs = qMax(0, ms);
}

void VirtualDrive::exceptionReplies(int count, quint8 code)
{
    std::lock_guard lock(d->mutex);
    d->faults.exception = qMax(0, count);
    d->faults.exceptionCode = code;
}

void VirtualDrive::delayReplies(int count, int ms)
{
    std::lock_guard lock(d->mutex);
    // Not clamped: a negative count delays every reply from now on.
    d->faults.lateCount = count;
    d->faults.lateMs = qMax(0, ms);
}

void VirtualDrive::noiseBeforeReplies(int count, quint8 byte)
{
    std::lock_guard lock(d->mutex);
    d->faults.noise = qMax(0, count);
    d->faults.noiseByte = byte;
}

void VirtualDrive::setEchoRequests(bool on)
{
    std::lock_guard lock(d->mutex);
    d->faults.echo = on;
}

void VirtualDrive::vanishAfter(int count)
{
    std::lock_guard lock(d->mutex);
    // Zero or negative switches it off.
    d->faults.vanishAfter = count > 0 ? count : -1;
}

void VirtualDrive::setBlockReads(BlockReads mode)
{
    std::lock_guard lock(d->mutex);
    // Takes effect with the next read request.
    d->cfg.blockReads = mode;
}

void VirtualDrive::clearFaults()
{
    std::lock_guard lock(d->mutex);
    // All faults, echo included, are switched off.
    d->faults = {};
}

VirtualDrive::Counters VirtualDrive::counters() const
{
    std::lock_guard lock(d->mutex);
    return d->counters;
}

QList<VirtualDrive::Seen> VirtualDrive::requestLog() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

void VirtualDrive::clearRequestLog()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

bool VirtualDrive::waitForHandled(quint64 count, int timeoutMs) const
{
    std::unique_lock lock(d->mutex);
    // handled counts from the last start. Returns true once it reaches count, and false on
    // timeout.
    return d->handledCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return d->counters.handled >= count; });
}
