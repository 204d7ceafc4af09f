// A test fixture that sends generator-built packets through the reading thread's packet
// steps, with the store and reception state cleared around each test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "teletext/acquisition.h"
#include "teletext/packet_steps.h"
#include "teletext/page_store.h"
#include "tools/ttxgen/packets.h"
#include "tools/ttxgen/transport.h"

class FeedTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetReception();
        selectedPage = 0x999;  // nothing selected unless a test says so
        displayedSubPage = 0;
        memset(&buffers, 0, sizeof buffers);
    }
    void TearDown() override { ResetReception(); }

    void Send(const ttxgen::Packet& packet, uint8_t unitId = ttxgen::kUnitTeletext)
    {
        const std::vector<uint8_t> unit = ttxgen::MakeDataUnit(packet, unitId);
        HandleTeletextSlot(unit.data(), &buffers);
    }
    void SendHeader(int page, unsigned subcode = 0, bool erase = false)
    {
        ttxgen::HeaderSpec spec;
        spec.page = page;
        spec.subcode = subcode;
        spec.erase = erase;
        Send(ttxgen::MakeHeader(spec));
    }
    void SendRow(int magazine, int row, const std::string& text)
    {
        Send(ttxgen::MakeRow(magazine, row, std::vector<uint8_t>(text.begin(), text.end())));
    }
    // Row 1-23 of the stored page, trailing spaces removed.
    static std::string StoredRow(int page, int subPage, int row)
    {
        PageRows rows;
        LoadPage(page, subPage, rows);
        std::string text(reinterpret_cast<const char*>(rows) + (row - 1) * kRowBytes, kRowBytes);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    MagazineBuffers buffers;
};
