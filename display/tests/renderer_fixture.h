// The renderer on a real OSD file with the project's font and the default settings: pages are
// stored as the reading thread would and shown by one render cycle.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "daemon/tezo_app.h"
#include "teletext/page_store.h"
#include "tests/support/test_root.h"

const int kRendererPage = 0x888;

// Row 1-23 text with D = double height, S = start box, E = end box.
void SetRow(PageRows rows, int teletextRow, const std::string& layout);
void PutPage(int page, int subPage, const PageRows rows);

class Renderer : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new application object, as a worker start makes, for settings changed in a test; log_
    // holds what it logged.
    void Restart();

    // Stores the page and runs one render cycle, as the render thread would.
    int ShowPage();
    int CountColour(int colour, int top = 0, int bottom = 575) const;
    int Pitch() const;
    std::set<int> Colours() const;

    TestRoot root_;
    std::unique_ptr<TezoApp> app_;
    PageRows rows_;
    std::string log_;
};
