#pragma once
// `qvbuild init`: a commented example project to start from.

#include <string>

// The example project file, every key with its default or an example.
const std::string& ExampleProject();
