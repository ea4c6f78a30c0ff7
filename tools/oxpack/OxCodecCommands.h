#pragma once
// compress and decompress: raw codec streams without a pack.

#include "OxCommand.h"

const TOxCommand& CompressCommand();
const TOxCommand& DecompressCommand();
