// A receiver root: folders, the installed program, a font and the OSD file; the demux
// socket appears when the box runs.
#include "box/box_init.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "box/box_log.h"
#include "box/plugin_host.h"
#include "platform/demux.h"
#include "platform/osd_file.h"

namespace {

// Creates each prefix of the path in turn, so "/r/var/bin" makes "/r", then "/r/var", then
// "/r/var/bin"; a folder that already exists counts as made, and any other mkdir failure is logged
// and returns -1 at once.
int MakeDirs(const std::string& path)
{
    size_t at = 0;
    do {
        // Starting the search at 1 skips a leading slash; once find returns npos, substr takes the
        // whole path, which makes this the last pass.
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            BoxLog("init: cannot create %s: %s", part.c_str(), strerror(errno));
            return -1;
        }
    } while (at != std::string::npos);
    return 0;
}

int CopyFile(const std::string& from, const std::string& to, mode_t mode)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    // Inserting a streambuf sets failbit when no character is copied, so an empty source file also
    // counts as a failed copy.
    if (!in || !out || !(out << in.rdbuf())) {
        BoxLog("init: cannot copy %s to %s", from.c_str(), to.c_str());
        return -1;
    }
    out.close();
    chmod(to.c_str(), mode);
    return 0;
}

}  // namespace

int InitRoot(const InitOptions& o)
{
    // Every folder is made under the root, and the first one that fails ends the setup with -1,
    // leaving the folders already made in place.
    for (const char* dir : {"/var/bin", "/var/tuxbox/config/Tezo", "/share/fonts", "/tmp", "/dev/fb", "/dev/dvb/card0"})
        if (MakeDirs(o.root + dir) != 0)
            return -1;
    if (CopyFile(o.font, o.root + "/share/fonts/pakenham.ttf", 0644) != 0)
        return -1;
    struct stat info;
    // An empty or missing program path is not an error: the root is laid out without var/bin/Tezo
    // and only the log line says so.
    if (!o.program.empty() && stat(o.program.c_str(), &info) == 0) {
        if (CopyFile(o.program, o.root + "/var/bin/Tezo", 0755) != 0)
            return -1;
    } else {
        BoxLog("init: %s not built, var/bin/Tezo left out", o.program.empty() ? "Tezo" : o.program.c_str());
    }
    const std::string osd = o.root + "/dev/fb/0";
    if (CreateOsdFile(osd.c_str(), o.lineLength) != 0) {
        BoxLog("init: cannot create the OSD file %s: %s", osd.c_str(), strerror(errno));
        return -1;
    }
    if (InstallPlugins(o.root) != 0)
        return -1;
    BoxLog("init: receiver root %s ready (OSD line length %d)", o.root.c_str(), o.lineLength);
    return 0;
}
