#pragma once
// The commands that read packs: list, extract, verify, cat.

#include "OxCommand.h"

const TOxCommand& ListCommand();
const TOxCommand& ExtractCommand();
const TOxCommand& VerifyCommand();
const TOxCommand& CatCommand();
