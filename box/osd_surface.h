// The OSD file mapped by the virtual receiver: what enigma draws (its menu) goes in here,
// and the snapshot reads it back. Other parts of the box (a GUI thread of a plug-in host)
// draw through Lock() so that their drawing and the snapshots do not interleave.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/osd_file.h"

class OsdSurface {
public:
    OsdSurface() = default;
    ~OsdSurface();
    OsdSurface(const OsdSurface&) = delete;
    OsdSurface& operator=(const OsdSurface&) = delete;

    // Maps an existing OSD file: 0, or -1 with the reason in *error.
    int Open(const std::string& path, std::string* error);

    // Held while drawing into or reading pixels().
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(lock_); }
    // Whether the file still holds every mapped byte; someone may have cut it short since, and
    // touching a page past its end faults. Checked before every drawing and snapshot.
    bool Intact(std::string* error) const;
    uint8_t* pixels() { return pixels_; }
    const OsdHeader& header() const { return header_; }
    // Fills a rectangle clipped to the screen; the caller holds Lock().
    void FillRect(int x, int y, int width, int height, uint8_t colour);

    // enigma's menu window, in skin colours other than the subtitle defaults; it covers
    // screen column 180, where the worker looks for foreign pixels. 0, or -1 with the reason.
    int ShowMenu(std::string* error);
    int HideMenu(std::string* error);

    // Whether the pixels differ from *copy, which then holds them: 1 when they do (or *copy
    // held none), 0 when not, -1 with the reason when the file was cut short.
    int TakeChange(std::vector<uint8_t>* copy, std::string* error);

    // The screen as RGB over a neutral test picture, with the colour map's transparency:
    // 0, or -1 with the reason.
    int Compose(std::vector<uint8_t>* rgb, std::string* error);

private:
    std::mutex lock_;
    int fd_ = -1;
    std::string path_;
    OsdHeader header_{};
    uint8_t* mapping_ = nullptr;
    size_t mappedLength_ = 0;
    uint8_t* pixels_ = nullptr;
};

// Composes the OSD file at path and encodes it as PNG: 0, or -1 with the reason.
int SnapshotPng(const std::string& osdPath, std::string* png, std::string* error);
