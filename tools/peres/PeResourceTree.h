#pragma once
// The resource tree of a PE image: read from the image, changed in memory,
// and laid out again as the bytes of a resource section.
//
// The tree has three levels below its root, as Windows looks resources up:
// types, then names, then languages, whose nodes hold the data.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "PeImage.h"
#include "PeResource.h"

// The fields of a resource directory kept as they were read.
struct TPeDirectoryFields {
  uint32_t Characteristics = 0;
  uint32_t TimeDateStamp = 0;
  uint16_t MajorVersion = 0;
  uint16_t MinorVersion = 0;
};

struct TPeResourceNode {
  TPeResourceId Id;           // type, name or language; unused at the root
  TPeDirectoryFields Fields;  // of the directory below: the root, types and names
  std::vector<TPeResourceNode> Children;
  uint32_t CodePage = 0;      // languages only
  std::vector<uint8_t> Data;  // languages only
};

// Depth of the language nodes below the root.
constexpr int PeLanguageLevel = 3;

// Same resource id: numbers equal, or names equal ignoring the case of A-Z.
bool PeSameResourceId(const TPeResourceId& A, const TPeResourceId& B);

// Reads the tree the resource data directory points to; an image without
// one gives an empty root. False with Error on a malformed tree.
bool ReadResourceTree(std::span<const uint8_t> Image, const TPeHeaders& Headers, TPeResourceNode& Root,
                      std::string& Error);

// The child of Node with that id, or nullptr.
const TPeResourceNode* FindResourceChild(const TPeResourceNode& Node, const TPeResourceId& Id);

// Adds or replaces the language node (Type, Name, Language), keeping the
// order Windows searches in: names first, by name, then numbers.
void SetResourceNode(TPeResourceNode& Root, const TPeResourceId& Type, const TPeResourceId& Name, uint16_t Language,
                     std::span<const uint8_t> Data);

// The resource section of the tree, for a section at Rva (data entries hold
// addresses in memory). False with Error when it would pass the 2 GiB that
// resource offsets can address.
bool BuildResourceSection(const TPeResourceNode& Root, uint32_t Rva, std::vector<uint8_t>& Section, std::string& Error);
