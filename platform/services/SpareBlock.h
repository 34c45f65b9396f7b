// The window's spare block: while the window shows pictures of a size, the block that the next
// result of that size takes is made ready ahead (PrepareKeptBlock, imaging/Bitmap.h) on a
// thread of its own, so that neither a click nor the window's thread waits on fresh pages.
// It is the one block the bitmaps keep anyway, so it holds no memory beyond that. Only the
// window asks for it: the batch tool reuses its buffers from file to file itself.
#pragma once

// Returns at once; the block is made soon after on the spare block's thread. A request not yet
// started gives way to a newer one.
void PrepareSpareBlock(int width, int height);

// Returns once every request made so far is done (tests and benchmarks, where no user pauses
// between clicks).
void WaitForSpareBlock();
