// The reading thread's work on received data, free of any device: one 184-byte block of
// teletext PES data, or one 46-byte data unit, decoded into the page store.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "teletext/page_store.h"

const size_t kBlockBytes = 184;
const size_t kSlotBytes = 46;

// The page each magazine is sending, as far as it has arrived (index 1-8 used).
struct MagazineBuffers {
    PageRows rows[9];
    // Whether rows arrived since the page was loaded: the page is then stored at the next
    // header, and the selected page after every packet.
    bool rowsArrived[9];
    // Whether the record holds exactly these rows packed, so that storing them would write
    // the bytes it holds already.
    bool inStore[9];
    // The PTS of the PES packet the blocks come from, when its header had one.
    bool hasPesPts;
    int64_t pesPts;
};

// A block that begins a PES packet (EN 300 472: its header fills the first slot) gives the
// PTS that the pages it completes are shown at.
void HandleTeletextBlock(const uint8_t* block, MagazineBuffers* buffers);
// One read of the demultiplexer, `length` bytes (below 1: the read failed): each whole block
// in turn. A failed read, or one that ends inside a block, is a read error: logged, and the
// bytes past the last whole block are dropped.
void HandleTeletextRead(const uint8_t* data, ssize_t length, MagazineBuffers* buffers);
void HandleTeletextSlot(const uint8_t* slot, MagazineBuffers* buffers);
