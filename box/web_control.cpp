// Control routes: each one a small state change with a reason on refusal.
#include "box/web_control.h"

#include <chrono>
#include <climits>
#include <cstdio>

#include "box/box_log.h"
#include "box/png_rgb.h"

namespace {

// Every successful route answers with the whole state as JSON, including the presentation report
// taken at this moment.
void Done(httplib::Response& response, const Receiver& receiver, const PresentationWatch& watch)
{
    response.set_content(StateJson(receiver, watch.Report(std::chrono::steady_clock::now())), "application/json");
}

// "start"/"show"/... -> 1, "stop"/"hide"/... -> 0, anything else -> -1.
int Switch(const httplib::Request& request, const char* on, const char* off)
{
    // A missing action reads as an empty string, so it matches neither word and gives -1.
    const std::string action = request.get_param_value("action");
    return action == on ? 1 : action == off ? 0 : -1;
}

// Registers a POST route that turns one receiver setting on or off. The change method returns 0 on
// success, or else an HTTP status with its reason in the error text. The captured path, on and off
// pointers are used on every request, so they must outlive the server; the calls below pass string
// literals.
void AddSwitch(WebServer* server, Receiver* receiver, const PresentationWatch* watch, const char* path, const char* on,
               const char* off, int (Receiver::*change)(bool, std::string*))
{
    const std::string usage = std::string(path) + " needs action=" + on + " or action=" + off;
    server->Post(path, [=](const httplib::Request& request, httplib::Response& response) {
        const int wanted = Switch(request, on, off);
        if (wanted < 0) {
            Refuse(response, 400, usage);
            return;
        }
        std::string error;
        // Any nonzero status is passed to the client as it is, with the receiver's reason.
        if (const int status = (receiver->*change)(wanted == 1, &error)) {
            Refuse(response, status, error);
            return;
        }
        Done(response, *receiver, *watch);
    });
}

void AddZap(WebServer* server, Receiver* receiver, const PresentationWatch* watch)
{
    server->Post("/box/zap", [receiver, watch](const httplib::Request& request, httplib::Response& response) {
        // A missing mux becomes "-1", which ParseZapParameters turns into index -1, meaning no
        // multiplex was named.
        const std::string mux = request.has_param("mux") ? request.get_param_value("mux") : "-1";
        int serviceId, muxIndex;
        if (!ParseZapParameters(request.get_param_value("sid"), mux, &serviceId, &muxIndex)) {
            Refuse(response, 400, "zap needs sid=<service id> (decimal or 0x hex) and optionally mux=<index>");
            return;
        }
        std::string error;
        if (const int status = receiver->Zap(serviceId, muxIndex, &error)) {
            Refuse(response, status, error);
            return;
        }
        Done(response, *receiver, *watch);
    });
}

// Registers the picture format, menu and OSD image routes.
void AddPicture(WebServer* server, Receiver* receiver, OsdSurface* osd, const PresentationWatch* watch)
{
    server->Post("/box/format", [receiver, watch](const httplib::Request& request, httplib::Response& response) {
        const std::string aspect = request.get_param_value("aspect");
        if (aspect != "4:3" && aspect != "16:9") {
            Refuse(response, 400, "format needs aspect=4:3 or aspect=16:9");
            return;
        }
        receiver->SetVideoFormat(aspect == "16:9" ? kPictureFormat16x9 : kPictureFormat4x3);
        Done(response, *receiver, *watch);
    });
    server->Post("/box/menu", [receiver, osd, watch](const httplib::Request& request, httplib::Response& response) {
        const int show = Switch(request, "show", "hide");
        if (show < 0) {
            Refuse(response, 400, "menu needs action=show or action=hide");
            return;
        }
        std::string error;
        // On an OSD failure the failure is logged and answered with 503. The receiver's menu flag
        // is set only after the OSD succeeded, so the reported state matches the screen.
        if ((show ? osd->ShowMenu(&error) : osd->HideMenu(&error)) != 0) {
            BoxLog("%s", error.c_str());
            Refuse(response, 503, error);
            return;
        }
        receiver->SetMenuShown(show == 1);
        Done(response, *receiver, *watch);
    });
    server->Get("/box/osd.png", [osd](const httplib::Request&, httplib::Response& response) {
        std::vector<uint8_t> rgb;
        std::string png, error;
        if (osd->Compose(&rgb, &error) != 0) {
            BoxLog("%s", error.c_str());
            Refuse(response, 503, error);
            return;
        }
        // The composed buffer is encoded as an image of kOsdWidth by kOsdHeight pixels.
        if (EncodeRgbPng(rgb.data(), kOsdWidth, kOsdHeight, &png) != 0) {
            Refuse(response, 500, "PNG encoding failed");
            return;
        }
        // no-store makes each fetch show the OSD as it is now, not a cached picture.
        response.set_header("Cache-Control", "no-store");
        response.set_content(png, "image/png");
    });
}

}  // namespace

// Parses both inputs before writing either output, so on false neither serviceId nor muxIndex is
// changed. A sid such as 70000 is over 0xFFFF and is refused. The literal "-1" is the only
// negative mux accepted.
bool ParseZapParameters(const std::string& sid, const std::string& mux, int* serviceId, int* muxIndex)
{
    long service, index;
    // A mux index past int must not wrap round to a real one.
    if (!ParseWholeNumber(sid, true, &service) || service > 0xFFFF)
        return false;
    if (mux == "-1")
        index = -1;
    else if (!ParseWholeNumber(mux, false, &index) || index > INT_MAX)
        return false;
    *serviceId = int(service);
    *muxIndex = int(index);
    // Both values fit in int at this point, so the casts above keep them exactly.
    return true;
}

// Builds the JSON by hand in pieces. A missing current service is reported as sid and tpid -1.
// Numbers that are unknown, such as the OSD change offset, are written as null, not as 0.
std::string StateJson(const Receiver& receiver, const PresentationReport& clock)
{
    const ViewerState v = receiver.View();
    char text[512];
    snprintf(text, sizeof text,
             "{\"mux\":%d,\"sid\":%d,\"tpid\":%d,\"reportedSid\":%d,\"mode\":%d,\"recording\":%s,"
             "\"playback\":%s,\"format\":\"%s\",\"menu\":%s,\"audioPid\":%d,\"audioChannel\":%d,"
             "\"reference\":\"%s\",\"statusPages\":%d,",
             v.mux, v.service ? v.service->serviceId : -1, v.service ? v.service->teletextPid : -1, v.reportedServiceId,
             v.mode, v.recording ? "true" : "false", v.playback ? "true" : "false",
             v.videoFormat == kPictureFormat16x9 ? "16:9" : "4:3", v.menuShown ? "true" : "false", v.audioPid,
             v.audioChannel, v.reference.c_str(), receiver.statusPagesServed());
    std::string json = text;
    // Leaves osdChangeOffsetMs as a JSON null when no offset is known.
    const std::string offset = clock.offsetKnown ? std::to_string(clock.osdChangeOffsetMs) : "null";
    snprintf(text, sizeof text, "\"stc\":%lld,\"osdChangeStc\":%lld,\"osdChangeOffsetMs\":%s,",
             static_cast<long long>(clock.stc), static_cast<long long>(clock.osdChangeStc), offset.c_str());
    json += text;
    json += "\"osdChangeStcs\":[";
    for (size_t i = 0; i < clock.recentChangeStcs.size(); i++)
        json += (i > 0 ? "," : "") + std::to_string(clock.recentChangeStcs[i]);
    json += "],\"services\":[";
    const char* separator = "";
    // Each service is tagged with its multiplex's position in multiplexes(); that index is the one
    // zap accepts as mux.
    for (size_t m = 0; m < receiver.multiplexes().size(); m++) {
        for (const ServiceInfo& s : receiver.multiplexes()[m].services) {
            snprintf(text, sizeof text, "%s{\"mux\":%zu,\"sid\":%d,\"tpid\":%d}", separator, m, s.serviceId,
                     s.teletextPid);
            json += text;
            separator = ",";
        }
    }
    json += "],\"damagedTables\":[";
    separator = "";
    for (size_t m = 0; m < receiver.multiplexes().size(); m++) {
        for (const DamagedTable& t : receiver.multiplexes()[m].damagedTables) {
            snprintf(text, sizeof text, "%s{\"mux\":%zu,\"pid\":%d,\"table\":%d,\"crcFailures\":%d}", separator, m,
                     t.pid, t.tableId, t.failures);
            json += text;
            separator = ",";
        }
    }
    // Closes the last array and the object, with a trailing newline.
    return json + "]}\n";
}

// Registers every control route. The receiver, osd and watch pointers are captured by each handler
// and must stay valid while the server runs.
void AddControlRoutes(WebServer* server, Receiver* receiver, OsdSurface* osd, const PresentationWatch* watch)
{
    server->Get("/box/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(LivePageHtml(), "text/html");
    });
    // no-store keeps clients polling the state from seeing a stale copy.
    server->Get("/box/state", [receiver, watch](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        Done(response, *receiver, *watch);
    });
    AddZap(server, receiver, watch);
    AddSwitch(server, receiver, watch, "/box/record", "start", "stop", &Receiver::SetRecording);
    AddSwitch(server, receiver, watch, "/box/playback", "start", "stop", &Receiver::SetPlayback);
    AddPicture(server, receiver, osd, watch);
}
