// Resolution of the receiver's fixed paths under an optional root directory.
#include "platform/paths.h"

#include <cstdlib>

std::string RootedPath(const char* path)
{
    const char* root = std::getenv("TEZO_ROOT");
    if (root == nullptr || root[0] == '\0')
        return path;
    std::string rooted(root);
    while (!rooted.empty() && rooted.back() == '/')
        rooted.pop_back();
    return rooted + path;
}
