// The virtual receiver's plug-in host: installation, GUI thread and the key and plug-in routes.
#include "box/plugin_host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "box/box_log.h"
#include "platform/enigma/gpainter.h"
#include "platform/enigma/main_loop.h"
#include "platform/enigma/plugin_loader.h"

namespace {

const char* const kDescriptor = "name=Tezo Configurator\ndesc=Settings of the Tezo subtitles\nso=TezoConf.so\n";

// Copies the whole file byte for byte, truncating any older copy at the destination. It succeeds
// only when both streams are still good afterwards, so a source that cannot be opened gives false.
// So does an empty source, because inserting no characters sets failbit on `out`.
bool CopyWhole(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in.good() && out.good();
}

// Quotes text for the JSON answer of /box/plugins. `"` and `\` get a backslash, bytes below 0x20
// are dropped rather than escaped, and bytes from 0x80 up pass unchanged. For example, `Tezo "HD"`
// followed by a newline becomes `"Tezo \"HD\""`.
std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (uint8_t(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

// Served by /box/remote.js and expects an element with id remote-pad on the page. Buttons post
// their data-key name to /box/key, the text field posts `k=text&t=…`, and each entry of
// /box/plugins becomes a button posting its name to /box/plugin.
const char* const kRemoteScript = R"JS("use strict";
// The remote control of the live page: keys, text for input fields, and the plug-in menu.
(function () {
  const pad = document.createElement("div");
  pad.id = "remote";
  const rows = [["red", "green", "yellow", "blue"], ["up"], ["left", "ok", "right"], ["down"],
                ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0"], ["exit"]];
  pad.innerHTML = "<h3>Remote control</h3>";
  for (const row of rows) {
    const line = document.createElement("div");
    for (const key of row) {
      const b = document.createElement("button");
      b.textContent = key;
      b.dataset.key = key;
      line.appendChild(b);
    }
    pad.appendChild(line);
  }
  const text = document.createElement("input");
  text.placeholder = "text for an input field";
  const send = document.createElement("button");
  send.textContent = "type";
  send.onclick = () => fetch("/box/key?k=text&t=" + encodeURIComponent(text.value), { method: "POST" });
  pad.appendChild(text);
  pad.appendChild(send);
  const menu = document.createElement("div");
  menu.textContent = "Plug-ins: ";
  pad.appendChild(menu);
  document.getElementById("remote-pad").appendChild(pad);
  fetch("/box/plugins").then(r => r.json()).then(list => {
    for (const p of list) {
      const b = document.createElement("button");
      b.textContent = p.name;
      b.title = p.desc;
      b.onclick = () => fetch("/box/plugin?name=" + encodeURIComponent(p.name), { method: "POST" });
      menu.appendChild(b);
    }
  });
  pad.addEventListener("click", (event) => {
    const key = event.target.dataset && event.target.dataset.key;
    if (key) fetch("/box/key?k=" + key, { method: "POST" });
  });
})();
)JS";

}  // namespace

// A box without the built plug-in returns 0, not an error. mkdir creates only the last folder, so
// the root must already hold var/tuxbox. EEXIST lets a later start reuse the folder.
int InstallPlugins(const std::string& root)
{
    const std::string folder = root + TEZO_PLUGIN_FOLDER;
    struct stat info;
    if (stat(TEZO_PLUGIN_PATH, &info) != 0) {
        BoxLog("init: %s not built, no plug-in installed", TEZO_PLUGIN_PATH);
        return 0;
    }
    if ((mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) ||
        !CopyWhole(TEZO_PLUGIN_PATH, folder + "/TezoConf.so")) {
        BoxLog("init: cannot install the plug-in into %s: %s", folder.c_str(), strerror(errno));
        return -1;
    }
    std::ofstream(folder + "/TezoConf.cfg") << kDescriptor;
    return 0;
}

PluginHost::~PluginHost()
{
    // Stop returns at once when no GUI thread runs, so destroying a host that never started, or
    // was stopped already, is harmless.
    Stop();
}

void PluginHost::Start(const std::string& root, OsdSurface* osd)
{
    // Kept for the routes, which scan this folder again on each request.
    folder_ = root + TEZO_PLUGIN_FOLDER;
    // Whatever the plug-in starts (killall, touch, rm, a worker) works on this receiver's root,
    // never on one that the environment named before.
    setenv("TEZO_ROOT", root.c_str(), 1);
    // Only killall is checked; the routes refuse with 503 while this is false.
    commandsFound_ = access(TEZO_PLUGIN_COMMANDS "/killall", X_OK) == 0;
    if (!commandsFound_)
        BoxLog("plug-ins disabled: no receiver commands in %s", TEZO_PLUGIN_COMMANDS);
    // The receiver's commands go before the inherited PATH. With PATH unset, the tail is
    // "/usr/bin:/bin".
    const char* path = getenv("PATH");
    const std::string commands = std::string(TEZO_PLUGIN_COMMANDS) + ":" + (path ? path : "/usr/bin:/bin");
    setenv("PATH", commands.c_str(), 1);

    // The GUI draws straight into the mapping. The wrapper takes the OSD lock, so a paint does not
    // interleave with ShowMenu or Compose. It checks Intact first, so no paint touches pages past
    // a shortened file's end.
    gAttachScreen(osd->pixels(), osd->header().width, osd->header().height, osd->header().lineLength);
    eMainLoop::instance().setPaintWrapper([osd](const std::function<void()>& paint) {
        auto lock = osd->Lock();
        std::string error;
        if (osd->Intact(&error))
            paint();
        else
            BoxLog("plug-in drawing skipped: %s", error.c_str());
    });
    // Runs the main loop until Stop quits it; keys and plug-in runs posted from the HTTP threads
    // execute here.
    gui_ = std::thread([] { eMainLoop::instance().run(); });
}

void PluginHost::Stop()
{
    if (!gui_.joinable())
        return;
    // The loop must be told to quit before the join, or the join would wait forever.
    eMainLoop::instance().quit();
    gui_.join();
}

void PluginHost::AddRoutes(WebServer* server)
{
    // "text" posts one rcText key per byte of t; an empty t posts none and still answers ok. Any
    // other name must parse as a key, or the answer is 400.
    server->Post("/box/key", [](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.get_param_value("k");
        if (name == "text") {
            for (char c : request.get_param_value("t")) {
                eKey key;
                key.code = rcText;
                key.character = uint8_t(c);
                eMainLoop::instance().postKey(key);
            }
        } else {
            eKey key;
            if (!eParseKeyName(name.c_str(), &key))
                return Refuse(response, 400, "unknown key " + name);
            eMainLoop::instance().postKey(key);
        }
        response.set_content("ok\n", "text/plain");
    });
    // The leading "[" makes the size 1, so a comma goes before every entry but the first.
    server->Get("/box/plugins", [this](const httplib::Request&, httplib::Response& response) {
        std::string json = "[";
        for (const ePluginInfo& p : eFindPlugins(folder_))
            json += (json.size() > 1 ? "," : "") + std::string("{\"name\":") + JsonText(p.name) +
                    ",\"desc\":" + JsonText(p.description) + "}";
        response.set_content(json + "]\n", "application/json");
    });
    // Checks run in a fixed order: no matching name gives 404, missing commands give 503, and an
    // open plug-in gives 409. The exchange claims the single slot atomically, so two requests
    // cannot both open one. The GUI thread frees the slot after eRunPlugin returns, whether it
    // failed or not.
    server->Post("/box/plugin", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.get_param_value("name");
        for (const ePluginInfo& plugin : eFindPlugins(folder_)) {
            if (plugin.name != name)
                continue;
            if (!commandsFound_)
                return Refuse(response, 503, "the receiver's commands are missing; see the box log");
            if (running_.exchange(true))
                return Refuse(response, 409, "a plug-in is open");
            BoxLog("plug-in %s: opened", name.c_str());
            // The plug-in is captured by value because the list from eFindPlugins lives only for
            // this loop.
            eMainLoop::instance().post([this, plugin] {
                std::string error;
                if (eRunPlugin(plugin, &error) != 0)
                    BoxLog("plug-in %s: %s", plugin.name.c_str(), error.c_str());
                else
                    BoxLog("plug-in %s: closed", plugin.name.c_str());
                running_ = false;
            });
            // Answers as soon as the run is queued; how the plug-in ended reaches only the box
            // log.
            response.set_content("ok\n", "text/plain");
            return;
        }
        Refuse(response, 404, "no plug-in " + name);
    });
    server->Get("/box/remote.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kRemoteScript, "application/javascript");
    });
}
