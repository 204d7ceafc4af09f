// The /box/ control of the virtual receiver for tests and people: zap, recording, playback,
// picture format, enigma's menu, the state as JSON, the screen as PNG and the live page.
#pragma once
#include <string>

#include "box/osd_surface.h"
#include "box/receiver.h"
#include "box/web_server.h"

void AddControlRoutes(WebServer* server, Receiver* receiver, OsdSurface* osd);

std::string StateJson(const Receiver& receiver);
// The live page at /box/.
const char* LivePageHtml();
