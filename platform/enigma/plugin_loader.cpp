// Plug-in descriptors and the loading of a plug-in's shared object.
#include "platform/enigma/plugin_loader.h"

#include <algorithm>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size check comes first so compare never starts before the text. ".cfg" itself also
    // matches.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool ReadDescriptor(const std::string& folder, const std::string& file, ePluginInfo* info)
{
    // A file that cannot be opened yields no lines, leaving name and so empty, so the descriptor
    // is refused below.
    std::ifstream in(folder + "/" + file);
    std::string line;
    std::string so;
    while (std::getline(in, line)) {
        // This strips CR line endings, which would otherwise stay in the values, as in
        // "name=Alpha\r".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The line splits at the first '=', so a value may itself hold '='. A later duplicate key
        // overwrites an earlier one, and unknown keys are ignored.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "name")
            info->name = value;
        else if (key == "desc")
            info->description = value;
        else if (key == "so")
            so = value;
    }
    // The shared object must sit in the folder itself.
    if (info->name.empty() || so.empty() || so.find('/') != std::string::npos)
        return false;
    info->sharedObject = folder + "/" + so;
    return true;
}

}  // namespace

std::vector<ePluginInfo> eFindPlugins(const std::string& folder)
{
    std::vector<ePluginInfo> plugins;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return plugins;
    // readdir gives no particular order, hence the sort below. "." and ".." fail the suffix test.
    while (dirent* entry = readdir(dir)) {
        ePluginInfo info;
        if (EndsWith(entry->d_name, ".cfg") && ReadDescriptor(folder, entry->d_name, &info))
            plugins.push_back(info);
    }
    closedir(dir);
    // std::sort is not stable, so plug-ins with equal names come out in no defined order.
    std::sort(plugins.begin(), plugins.end(),
              [](const ePluginInfo& a, const ePluginInfo& b) { return a.name < b.name; });
    return plugins;
}

int eRunPlugin(const ePluginInfo& plugin, std::string* error)
{
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than while
    // running. RTLD_LOCAL keeps the plug-in's symbols from resolving symbols of objects loaded
    // later.
    void* handle = dlopen(plugin.sharedObject.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        *error = dlerror();
        return -1;
    }
    typedef int (*PluginExec)();
    PluginExec exec = reinterpret_cast<PluginExec>(dlsym(handle, "plugin_exec"));
    if (exec == nullptr) {
        *error = "no plugin_exec in " + plugin.sharedObject;
        dlclose(handle);
        return -1;
    }
    // The return value of plugin_exec is ignored. The object is unloaded as soon as it returns, so
    // nothing it leaves behind may still call into its code.
    exec();
    dlclose(handle);
    return 0;
}
