// Finding plug-ins by their descriptor files and refusing what cannot be loaded.
#include <gtest/gtest.h>

#include "platform/enigma/plugin_loader.h"
#include "tests/support/test_root.h"

namespace {

TEST(PluginLoader, ListsDescribedPluginsByName)
{
    TestRoot root;
    // The descriptors are written with b before a, so the result's order shows the sort by name.
    root.WriteFile("/plugins/b.cfg", "name=Beta\ndesc=second\nso=beta.so\n");
    // CRLF endings must be stripped, or the description and path checked below would carry a
    // trailing CR.
    root.WriteFile("/plugins/a.cfg", "name=Alpha\r\ndesc=first\r\nso=alpha.so\r\n");
    // This file has no name, escape's shared object reaches outside the folder, and other.txt
    // lacks the .cfg suffix, leaving exactly two plug-ins.
    root.WriteFile("/plugins/noname.cfg", "desc=nameless\nso=x.so\n");
    root.WriteFile("/plugins/escape.cfg", "name=Escape\nso=../x.so\n");
    root.WriteFile("/plugins/other.txt", "name=Other\nso=o.so\n");
    const std::vector<ePluginInfo> plugins = eFindPlugins(root.Path("/plugins"));
    ASSERT_EQ(plugins.size(), 2u);
    EXPECT_EQ(plugins[0].name, "Alpha");
    EXPECT_EQ(plugins[0].description, "first");
    EXPECT_EQ(plugins[0].sharedObject, root.Path("/plugins") + "/alpha.so");
    EXPECT_EQ(plugins[1].name, "Beta");
    EXPECT_TRUE(eFindPlugins(root.Path("/missing")).empty());
}

TEST(PluginLoader, ReportsASharedObjectThatCannotBeLoaded)
{
    TestRoot root;
    // The file exists but is no loadable object, so dlopen fails and error gets the loader's
    // message.
    root.WriteFile("/plugins/broken.so", "not an ELF file");
    std::string error;
    EXPECT_EQ(eRunPlugin(ePluginInfo{"Broken", "", root.Path("/plugins/broken.so")}, &error), -1);
    EXPECT_FALSE(error.empty());
}

}  // namespace
