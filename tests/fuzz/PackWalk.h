#pragma once
// Reads everything an open pack offers, the way the tool's list, verify and
// extract do: every record by index, both CRCs, and every live entry by
// name through each way of reading it. The ways must agree with each other
// and with the table.

#include "Oxpack.h"

// Decoded is false: the stored bytes only, for a harness whose own subject
// is how the pack is reached, the decoding being fuzz_pack_reader's.
void WalkPack(TOxPack& Pack, bool Decoded = true);
