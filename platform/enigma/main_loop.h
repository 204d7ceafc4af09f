// The GUI thread's event loop: keys and calls from other threads, modal loops of exec, and
// the repaint of the screen after every event.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/enigma/actions.h"
#include "platform/enigma/geometry.h"

class eWidget;

class eMainLoop {
public:
    static eMainLoop& instance();

    // From any thread.
    void postKey(const eKey& key);
    void post(const std::function<void()>& call);
    // Runs the call on the GUI thread and waits for it: false when it did not run in time.
    bool call(const std::function<void()>& call, int timeoutMs);
    void quit();
    // Counts the repaints of the screen; a host can tell a changed picture by it.
    uint64_t paintCount() const;
    // A host whose screen is read by other threads wraps every repaint, e.g. in its lock.
    // Set before the GUI thread starts.
    void setPaintWrapper(const std::function<void(const std::function<void()>& paint)>& wrapper)
    {
        paintWrapper_ = wrapper;
    }
    // Whether the GUI thread is waiting for an event (not inside a call, a key or a command).
    bool idle() const;

    // On the GUI thread: the host's loop, and exec's modal loop.
    void run();
    void runModal(eWidget* window, const bool* closed);
    // Handles every event already queued, without waiting for more.
    void processPending();

    // Bookkeeping of the widgets (GUI thread).
    void windowShown(eWidget* window);
    void windowHidden(eWidget* window);
    void invalidate() { dirty_ = true; }
    // Clears a rectangle a window left at the next repaint.
    void erase(const eRect& area)
    {
        erased_.push_back(area);
        dirty_ = true;
    }
    void repaint();
    // Top-level widgets on screen, bottom first.
    const std::vector<eWidget*>& visibleWindows() const { return visible_; }
    // The window that gets keys: the innermost exec, else the topmost window on screen.
    eWidget* activeWindow() const;

private:
    struct Item {
        eKey key;
        std::function<void()> call;
    };
    eMainLoop() {}
    void processOne();
    void push(Item item);
    void paintScreen();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool quit_ = false;
    bool waiting_ = false;
    uint64_t paints_ = 0;

    std::vector<eWidget*> visible_;
    std::vector<eWidget*> modal_;
    std::vector<eRect> erased_;
    bool dirty_ = false;
    std::function<void(const std::function<void()>&)> paintWrapper_;
};
