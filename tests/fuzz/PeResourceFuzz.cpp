// Any bytes as the executable the builder gives the PE resource writer: the
// extent, the list of resources and the writing of "PACKDATA" must each
// keep their promises (the checks live beside the writer's own tests, in
// tests/tools/peres/PeResourceFuzz.h, which its damage test runs too).

#include "PeResourceFuzz.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) { return PeResourceFuzzOne(Data, Size); }
