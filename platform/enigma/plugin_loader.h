// enigma's plug-in menu: descriptor files in the plug-in folder name the shared objects; the
// chosen one is loaded into this process and its plugin_exec runs on the GUI thread.
#pragma once
#include <string>
#include <vector>

// A descriptor is a text file "<anything>.cfg" beside the shared object with the lines
// "name=...", "desc=..." and "so=<file name of the shared object>".
struct ePluginInfo {
    std::string name;
    std::string description;
    std::string sharedObject;  // full path
};

// The plug-ins described in the folder, ordered by name; descriptors without a name or a
// shared object are left out.
std::vector<ePluginInfo> eFindPlugins(const std::string& folder);

// Loads the shared object, calls its plugin_exec and unloads it again. Call on the GUI
// thread. 0 after the plug-in returned, -1 with the reason in *error.
int eRunPlugin(const ePluginInfo& plugin, std::string* error);
