#pragma once
// Reads everything an open pack offers, the way the tool's list, verify and
// extract do: every record by index, both CRCs, and every live entry by
// name through each way of reading it. The ways must agree with each other
// and with the table.

#include "Oxpack.h"

void WalkPack(TOxPack& Pack);
