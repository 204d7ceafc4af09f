// The GUI thread's queue of keys and calls, and the repaint after each of them.
#include "platform/enigma/main_loop.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/enigma/ewidget.h"
#include "platform/enigma/gpainter.h"

eMainLoop& eMainLoop::instance()
{
    static eMainLoop loop;
    return loop;
}

void eMainLoop::push(Item item)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(item));
    }
    // The notify comes after the lock is released, so a woken GUI thread does not at once block on
    // mutex_.
    wake_.notify_all();
}

void eMainLoop::postKey(const eKey& key)
{
    // An empty call marks the item as a key; processOne tells the two kinds apart by the call
    // alone.
    push(Item{key, nullptr});
}

void eMainLoop::post(const std::function<void()>& call)
{
    push(Item{eKey(), call});
}

bool eMainLoop::call(const std::function<void()>& call, int timeoutMs)
{
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared so that a call that runs after the caller gave up still has its flag.
    auto done = std::make_shared<Done>();
    post([call, done] {
        call();
        std::lock_guard<std::mutex> lock(done->mutex);
        done->done = true;
        done->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(done->mutex);
    // The predicate covers a call that finished before the wait began. On a timeout this returns
    // false, yet the queued call may still run later.
    return done->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done->done; });
}

void eMainLoop::quit()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
}

uint64_t eMainLoop::paintCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return paints_;
}

bool eMainLoop::idle() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_ && queue_.empty();
}

void eMainLoop::run()
{
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (quit_)
                return;
        }
        processOne();
    }
}

void eMainLoop::runModal(eWidget* window, const bool* closed)
{
    modal_.push_back(window);
    // closed is checked only between events, so it must be set by a key or call handled inside
    // this loop; quit also ends it. While window sits on modal_, activeWindow sends keys to it.
    while (!*closed) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (quit_)
                break;
        }
        processOne();
    }
    // Nested modal loops end innermost first, so the window being removed is the last one pushed.
    modal_.erase(std::find(modal_.begin(), modal_.end(), window));
}

void eMainLoop::processPending()
{
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // This check and the wait in processOne take the lock separately. Because items are
            // popped only on this thread, the queue cannot empty in between, and processOne does
            // not block.
            if (queue_.empty())
                return;
        }
        processOne();
    }
}

void eMainLoop::processOne()
{
    Item item;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        // waiting_ is true only while the thread is blocked here, which is what idle() reports. A
        // wake by quit with nothing queued returns without handling anything.
        wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        waiting_ = false;
        if (queue_.empty())
            return;
        item = std::move(queue_.front());
        queue_.pop_front();
    }
    // Calls run even with no window on screen; a key with no active window is dropped.
    if (item.call) {
        item.call();
    } else if (eWidget* window = activeWindow()) {
        window->dispatchKey(item.key);
    }
    // The repaint happens only if the event invalidated something. windowShown and windowHidden
    // repaint at once by themselves.
    if (dirty_)
        repaint();
}

eWidget* eMainLoop::activeWindow() const
{
    if (!modal_.empty())
        return modal_.back();
    return visible_.empty() ? nullptr : visible_.back();
}

void eMainLoop::windowShown(eWidget* window)
{
    // The window is removed first, so showing it again moves it to the top instead of listing it
    // twice.
    visible_.erase(std::remove(visible_.begin(), visible_.end(), window), visible_.end());
    visible_.push_back(window);
    repaint();
}

void eMainLoop::windowHidden(eWidget* window)
{
    const auto found = std::find(visible_.begin(), visible_.end(), window);
    if (found == visible_.end())
        return;
    visible_.erase(found);
    // paintScreen draws only visible windows, so the hidden one's area is queued to be cleared. A
    // window that was not visible returns early and queues nothing.
    erased_.push_back(window->getAbsoluteRect());
    repaint();
}

void eMainLoop::repaint()
{
    // The wrapper gets paintScreen as a callable, so the host can hold its own lock around the
    // pixel writes. paints_ is raised only after the paint finishes.
    if (paintWrapper_)
        paintWrapper_([this] { paintScreen(); });
    else
        paintScreen();
    std::lock_guard<std::mutex> lock(mutex_);
    paints_++;
}

void eMainLoop::paintScreen()
{
    const gSurface& screen = gScreen();
    const eRect whole(0, 0, screen.width, screen.height);
    gPainter eraser(screen, whole, ePoint());
    eraser.setForegroundColor(0);  // see-through: the picture and the subtitles show again
    // Erasing comes first so that visible windows overlapping an erased area draw over it again.
    // visible_ runs bottom first, so the topmost window paints last and wins.
    for (const eRect& r : erased_)
        eraser.fill(r);
    erased_.clear();
    for (eWidget* window : visible_)
        window->paint(screen, ePoint(), whole);
    dirty_ = false;
}
