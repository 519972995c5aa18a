#pragma once
// The one busy state of the program, derived from the device operations that run: it comes up
// when the first one starts and goes when the last one ends. A request for a new operation is
// refused exactly while it is up. A step that continues a running operation (its runner's own
// thread, the row building or re-enumeration asked on its result) takes a place beside it, so
// the state never drops between the two.

#include <functional>
#include <memory>

// One running operation's place. Copies share it; it ends when the last copy goes.
class BusyPlace {
public:
    BusyPlace() = default;  // holds no place
    explicit operator bool() const { return m_held != nullptr; }

private:
    friend class BusyState;
    explicit BusyPlace(std::shared_ptr<void> held) : m_held(std::move(held)) {}
    std::shared_ptr<void> m_held;
};

class BusyState {
public:
    // `announce` tells each change of the state, in order. `postTakeBack` arranges for
    // takeBack() to be called later on the owner's thread, after what that thread was already
    // given: an ended place is taken back there, so that what the user interface asks on the
    // signals sent before the end (the rows at an operation's last progress, the re-enumeration
    // at a switch's result) still finds the state up and continues it.
    using Announce = std::function<void(bool running)>;
    using PostTakeBack = std::function<void()>;
    BusyState(Announce announce, PostTakeBack postTakeBack);
    // Places that outlive the state end without a word.
    ~BusyState();
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

    // A place for a new operation; none while an operation runs.
    BusyPlace tryClaim();
    // A place for a step that belongs to what runs, or starts it; never refused.
    BusyPlace join();
    // A place beside the running operation; none when nothing runs.
    BusyPlace joinIfRunning();
    // Runs `next` with a place of its own once every running operation has ended, the state
    // staying up meanwhile, or at once when none runs. Asked again before it ran, it runs once.
    void whenIdle(std::function<void(BusyPlace)> next);
    bool running() const;
    // Takes one ended place back (on the owner's thread, as postTakeBack arranged).
    void takeBack();

private:
    struct Core;
    static BusyPlace placeOf(const std::shared_ptr<Core>& core);
    std::shared_ptr<Core> m_core;
};
