#pragma once
// The commands that write packs: create, add, delete, copy.

#include "OxCommand.h"

const TOxCommand& CreateCommand();
const TOxCommand& AddCommand();
const TOxCommand& DeleteCommand();
const TOxCommand& CopyCommand();
