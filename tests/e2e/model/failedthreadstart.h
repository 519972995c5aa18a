#pragma once
// While one lives, the next thread start asked for on the thread that made it fails as when the
// system has no room for another thread; starts on other threads, and later ones, go through.
// Linked in place of the program's starter (threadstart.cpp).

class FailedThreadStart {
public:
    FailedThreadStart();
    ~FailedThreadStart();
    FailedThreadStart(const FailedThreadStart&) = delete;
    FailedThreadStart& operator=(const FailedThreadStart&) = delete;

    // True once a start has been made to fail.
    bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};
