#pragma once
// The PE resource writer's promises, checked on any bytes taken as an image:
// the entry point for fuzzing, and the check the damage tests run.

#include <cstddef>
#include <cstdint>
#include <string>

// Runs every function of the writer on Data and checks what each promises:
// a failure comes with a message; an extent lies within the file; an image
// the writer accepts gives one that lists every old resource unchanged and
// the new one, ends where its file ends, and comes out the same when the
// resource is set again. Returns what broke, or "" when all held.
std::string CheckPeResourcePromises(const uint8_t* Data, size_t Size);

// The fuzzing entry point: returns 0, or aborts when a promise broke.
int PeResourceFuzzOne(const uint8_t* Data, size_t Size);
