// enigma's plug-in side of the virtual receiver: a GUI thread drawing into the OSD, the
// plug-ins of the root's plug-in folder, and remote-control keys from the /box/ interface.
#pragma once
#include <atomic>
#include <string>
#include <thread>

#include "box/osd_surface.h"
#include "box/web_server.h"

#define TEZO_PLUGIN_FOLDER "/var/tuxbox/plugins"

// Puts the built TezoConf and its descriptor into the root's plug-in folder: 0, or -1 after
// a log line. A box built without the plug-in logs that and installs nothing.
int InstallPlugins(const std::string& root);

class PluginHost {
public:
    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Gives plug-ins the root (TEZO_ROOT, a canonical path) and the root's commands (killall,
    // touch and rm first on PATH), and starts the GUI thread on the OSD. Call before other
    // threads start. Without the commands (a build whose sources moved) no plug-in opens: its
    // killall would be the system's, which ends every process of that name.
    void Start(const std::string& root, OsdSurface* osd);
    void Stop();
    // /box/key, /box/plugins, /box/plugin and /box/remote.js.
    void AddRoutes(WebServer* server);

private:
    std::string folder_;
    bool commandsFound_ = false;
    std::thread gui_;
    std::atomic<bool> running_{false};  // a plug-in is open
};
