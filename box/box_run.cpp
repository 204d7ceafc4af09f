// The receiver's parts wired together: services, playout, demux server, OSD and web server;
// signals end it in order.
#include "box/box_run.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>

#include "box/box_log.h"
#include "box/broadcast.h"
#include "box/demux_server.h"
#include "box/osd_surface.h"
#include "box/plugin_host.h"
#include "box/presentation_watch.h"
#include "box/receiver.h"
#include "box/stc_clocks.h"
#include "box/web_control.h"
#include "box/web_enigma.h"
#include "platform/demux.h"

namespace {

int ReadServices(const std::vector<std::string>& files, std::vector<MultiplexInfo>* multiplexes)
{
    for (size_t m = 0; m < files.size(); m++) {
        MultiplexInfo mux;
        std::string error;
        // A device or a pipe never ends (or never starts again): only recordings are played.
        struct stat info;
        if (stat(files[m].c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            BoxLog("mux %zu: %s is not a regular file", m, files[m].c_str());
            return -1;
        }
        if (ReadMultiplex(files[m], &mux, &error) != 0) {
            BoxLog("mux %zu: %s", m, error.c_str());
            return -1;
        }
        for (const ServiceInfo& s : mux.services)
            BoxLog("mux %zu: service %d (0x%x), PMT PID %d, teletext PID %d", m, s.serviceId, s.serviceId, s.pmtPid,
                   s.teletextPid);
        for (const DamagedTable& t : mux.damagedTables)
            BoxLog("mux %zu: %d %s sections on PID %d failed their CRC", m, t.failures, t.tableId == 0 ? "PAT" : "PMT",
                   t.pid);
        if (mux.services.empty())
            BoxLog("mux %zu: no service: no PMT of %s arrived whole", m, files[m].c_str());
        multiplexes->push_back(mux);
    }
    return 0;
}

int OpenOsd(const std::string& root, OsdSurface* osd)
{
    const std::string path = root + "/dev/fb/0";
    struct stat info;
    if (stat(path.c_str(), &info) != 0 && CreateOsdFile(path.c_str(), kOsdWidth) != 0) {
        BoxLog("cannot create %s: %s (run tezo-box init first)", path.c_str(), strerror(errno));
        return -1;
    }
    std::string error;
    if (osd->Open(path, &error) != 0) {
        BoxLog("%s", error.c_str());
        return -1;
    }
    return 0;
}

// The demux answers with the tuned multiplex's counter and tells the watch each PTS it taps.
DemuxClockHooks ClockHooks(const StcClocks* clocks, PresentationWatch* watch)
{
    DemuxClockHooks hooks;
    hooks.readStc = [clocks](int mux, uint64_t* stc) {
        return clocks->Answer(mux, std::chrono::steady_clock::now(), stc);
    };
    hooks.onTappedPts = [watch](int mux, int pid, uint64_t pts) { watch->NotePts(mux, pid, pts); };
    return hooks;
}

}  // namespace

int RunBox(const RunOptions& options)
{
    // One spelling of the root, so that the commands of the plug-in compare it safely.
    char* canonical = realpath(options.root.c_str(), nullptr);
    if (canonical == nullptr) {
        BoxLog("cannot use the root %s: %s (run tezo-box init first)", options.root.c_str(), strerror(errno));
        return 1;
    }
    const std::string root = canonical;
    free(canonical);
    // Reading the tables of a long recording may take a while: until then the ending signals
    // keep their default action and end the box at once.
    std::vector<MultiplexInfo> multiplexes;
    if (ReadServices(options.files, &multiplexes) != 0)
        return 1;
    // From here only the main thread takes the ending signals, in sigwait below.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    signal(SIGPIPE, SIG_IGN);

    OsdSurface osd;
    if (OpenOsd(root, &osd) != 0)
        return 1;
    PluginHost plugins;
    plugins.Start(root, &osd);
    StcClocks clocks(options.files.size(), options.stc);
    DemuxServer demux(options.demux);
    Receiver receiver(multiplexes, [&demux](int mux) { demux.SetDeliveredMux(mux); });
    demux.SetDeliveredMux(receiver.View().mux);
    PresentationWatch watch(&receiver, &clocks);
    demux.SetClockHooks(ClockHooks(&clocks, &watch));
    const std::string socketPath = root + TEZO_DEMUX_PATH;
    if (demux.Start(socketPath) != 0) {
        BoxLog("cannot serve the demux on %s: %s", socketPath.c_str(), strerror(errno));
        return 1;
    }
    watch.Start(&osd);

    WebServer web(options.web);
    AddEnigmaRoutes(&web, &receiver, options.credentials);
    AddControlRoutes(&web, &receiver, &osd, &watch);
    plugins.AddRoutes(&web);
    if (!web.Bind(options.port)) {
        BoxLog("cannot listen on 127.0.0.1:%d", options.port);
        return 1;
    }
    Broadcast broadcast([&demux](int mux, const uint8_t* packet) { demux.OnPacket(mux, packet); },
                        [&demux](int mux) { demux.OnRestart(mux); },
                        [&clocks](int mux, uint64_t reference, std::chrono::steady_clock::time_point dueAt) {
                            clocks.OnReference(mux, reference, dueAt);
                        },
                        options.bitRate);
    broadcast.Start(options.files);
    std::thread http([&web] { web.Serve(); });
    BoxLog("running: web interface on 127.0.0.1:%d, demux on %s", options.port, socketPath.c_str());

    int signalNumber = 0;
    sigwait(&ending, &signalNumber);
    BoxLog("%s: stopping", strsignal(signalNumber));
    web.Stop();
    http.join();
    plugins.Stop();
    broadcast.Stop();
    watch.Stop();
    demux.Stop();
    BoxLog("stopped");
    return 0;
}
