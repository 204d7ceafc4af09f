// enigma's PID list and status page, one item per line, and its audio switch.
#include "box/web_enigma.h"

#include <cstdio>

// Empty when no service is selected. Otherwise each elementary stream gives one line: the decimal
// PID, then StreamKindWord's word. A pcrpid line and a pmt line follow. A PCR PID that is negative
// or 0x1FFF (the transport stream's null-packet PID) counts as none and is left out.
std::string PidListPage(const ViewerState& view)
{
    std::string page;
    if (view.service == nullptr)
        return page;
    // Sized for a decimal int, a short word and the newline. snprintf cuts anything longer instead
    // of writing past the buffer.
    char line[64];
    for (const ElementaryStream& es : view.service->streams) {
        snprintf(line, sizeof line, "%d %s\n", es.pid, StreamKindWord(es.kind));
        page += line;
    }
    if (view.service->pcrPid >= 0 && view.service->pcrPid != 0x1FFF) {
        snprintf(line, sizeof line, "%d pcrpid\n", view.service->pcrPid);
        page += line;
    }
    if (view.service->pmtPid >= 0) {
        snprintf(line, sizeof line, "%d pmt\n", view.service->pmtPid);
        page += line;
    }
    return page;
}

// The sid row shows reportedServiceId, not an id taken from the service, as four lower-case hex
// digits: 28 becomes 001c. The sid and tpid rows appear only while a service is selected, and tpid
// also needs a non-negative teletext PID.
std::string StatusPage(const ViewerState& view)
{
    std::string page = "<html>\n<head><title>enigma status</title></head>\n<body>\n<table>\n";
    page += view.recording ? "<tr><td>Recording:</td><td>ON</td></tr>\n" : "<tr><td>Recording:</td><td>OFF</td></tr>\n";
    char row[256];
    if (view.service != nullptr) {
        snprintf(row, sizeof row, "<tr><td>sid:</td><td>%04x</td></tr>\n", unsigned(view.reportedServiceId));
        page += row;
        if (view.service->teletextPid >= 0) {
            snprintf(row, sizeof row, "<tr><td>tpid:</td><td>%04x</td></tr>\n", unsigned(view.service->teletextPid));
            page += row;
        }
    }
    snprintf(row, sizeof row, "<tr><td>Mode:</td><td>%i</td></tr>\n", view.mode);
    page += row;
    snprintf(row, sizeof row, "<tr><td>Current service reference:</td><td>%s</td></tr>\n", view.reference.c_str());
    page += row;
    // Any format other than kPictureFormat16x9 reads as 4:3, including values that match neither
    // constant.
    page += view.videoFormat == kPictureFormat16x9 ? "<tr><td>vidformat:<td>16:9</td></tr>\n"
                                                   : "<tr><td>vidformat:<td>4:3</td></tr>\n";
    page += "</table>\n</body>\n</html>\n";
    return page;
}

// language may be hex, but channel is decimal only. "0x1FFF" gives PID 8191, while "0x2000" and
// channel "3" fail. The outputs are written only on success. Because the conditions short-circuit,
// channelValue is compared only after it was parsed.
bool ParseAudioParameters(const std::string& language, const std::string& channel, int* pid, int* channelOut)
{
    long pidValue, channelValue;
    if (!ParseWholeNumber(language, true, &pidValue) || pidValue < 0 || pidValue > 0x1FFF ||
        !ParseWholeNumber(channel, false, &channelValue) || channelValue < 0 || channelValue > 2)
        return false;
    *pid = int(pidValue);
    *channelOut = int(channelValue);
    return true;
}

void AddEnigmaRoutes(WebServer* server, Receiver* receiver, const Credentials& credentials)
{
    // Unlike the two cgi-bin pages, this one needs no credentials. Any zapto request without
    // getallpids is refused with 400 and changes nothing.
    server->Get("/control/zapto", [receiver](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_param("getallpids")) {
            Refuse(response, 400, "only getallpids is served here");
            return;
        }
        response.set_content(PidListPage(receiver->View()), "text/plain");
    });
    server->Get("/cgi-bin/status",
                [receiver, credentials](const httplib::Request& request, httplib::Response& response) {
                    if (!Authorised(request, response, credentials))
                        return;
                    response.set_content(StatusPage(receiver->View()), "text/html");
                    // Noted only after the page was built for an authorised request, so a refused
                    // request leaves no note.
                    receiver->NoteStatusPageServed();
                });
    server->Get("/cgi-bin/setAudio",
                [receiver, credentials](const httplib::Request& request, httplib::Response& response) {
                    if (!Authorised(request, response, credentials))
                        return;
                    int pid, channel;
                    if (!ParseAudioParameters(request.get_param_value("language"), request.get_param_value("channel"),
                                              &pid, &channel)) {
                        Refuse(response, 400, "setAudio needs language=0x<audio PID> and channel=0..2");
                        return;
                    }
                    // Reached only when both parameters are in range. The reply is the plain-text
                    // +ok line.
                    receiver->SetAudio(pid, channel);
                    response.set_content("+ok\n", "text/plain");
                });
}
