// The /box/ control of the virtual receiver for tests and people: zap, recording, playback,
// picture format, enigma's menu, the state as JSON, the screen as PNG and the live page.
#pragma once
#include <string>

#include "box/osd_surface.h"
#include "box/presentation_watch.h"
#include "box/receiver.h"
#include "box/web_server.h"

void AddControlRoutes(WebServer* server, Receiver* receiver, OsdSurface* osd, const PresentationWatch* watch);

// The zap request's sid (decimal or 0x hex, 0-0xFFFF) and mux (decimal index, -1 = any):
// false when either is not a whole number in range.
bool ParseZapParameters(const std::string& sid, const std::string& mux, int* serviceId, int* muxIndex);

// What the receiver reports, with the clock: "stc" now, "osdChangeStc" at the latest OSD
// change (-1 without a clock) and "osdChangeOffsetMs" from the nearest subtitle PTS (null
// without one).
std::string StateJson(const Receiver& receiver, const PresentationReport& clock);
// The live page at /box/.
const char* LivePageHtml();
