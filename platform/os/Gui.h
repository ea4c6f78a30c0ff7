#pragma once
// The operating system's side of forms and controls, and the message loop
// (see os/Files.h for how the seam works).

#include <cstdint>
#include <memory>

#include "Forms.h"

namespace os {

// Makes the backend's peer of a control whose parent (if any) already has
// its peer; nullptr where the backend has no windows.
std::unique_ptr<TControlPeer> CreateControlPeer(TControl& Control);

// Handles every message waiting in the queue. False once the queue has
// asked the application to quit.
bool ProcessPendingMessages();
// Waits until a message arrives. False when none ever can (sim: the test
// has queued nothing).
bool WaitForMessage();
// Wakes the loop so it sees that the application is ending.
void WakeMessageLoop();

void SetScreenCursor(TCursor Cursor);
// Milliseconds from a fixed moment, for pacing work against the clock; the
// count wraps after 49.7 days, so compare differences, not values.
uint32_t TickCount();

}  // namespace os
