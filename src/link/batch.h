// Collected writes: inside a WriteBatch, WriteByte and WriteByteSilent gather their bytes, and the
// link sends them in one driver write before any read, wait, reset, purge, block write, command
// frame or ui pump, and at the end of the scope. The device sees the same bytes in the same
// order; a loop of single-byte writes then costs one USB transfer instead of one per byte.
//
// A write that fails is reported by the link as before (caption "WriteByteEx", the status line
// "FT STATUS = %i" for a driver failure), once per failed transfer. After that, every further
// write of the scope returns 0 and sends nothing, and a read returns 0 without a box, so that a
// caller stops as it would have at the byte that failed.
#pragma once

class WriteBatch {
  public:
    WriteBatch();
    // Sends what is still collected.
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Sends what was collected now: 1 when every byte written in the scope so far went out.
    int Flush();
    // Whether a write of the scope failed.
    bool Failed() const;
};

// Batches are on unless switched off; with them off every write goes out at once (the tests and
// the benchmark compare the two).
void SetWriteBatching(bool on);

// For the link's own operations (io.cpp).
namespace link_batch {
// Whether WriteByteEx collects instead of writing.
bool Collecting();
// Collects one byte; 0 when a write of the scope has failed already.
int Collect(int value, int report);
// Sends what is collected; 1 when nothing of the scope failed.
int SendPending();
// While it lives, writes go to the driver at once (the command frame reports its own failures).
class Direct {
  public:
    Direct();
    ~Direct();
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;
};
}  // namespace link_batch
