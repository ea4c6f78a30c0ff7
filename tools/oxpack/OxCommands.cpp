/*
 * Collects the command descriptions from the command sources into one table, built on first use
 * and shared by later callers.
 */
#include "OxCommand.h"

#include "OxCodecCommands.h"
#include "OxReadCommands.h"
#include "OxWriteCommands.h"

const std::vector<TOxCommand>& OxCommands() {
  static const std::vector<TOxCommand> commands{
      CreateCommand(), AddCommand(),      ListCommand(),    ExtractCommand(),    VerifyCommand(),
      DeleteCommand(), CopyCommand(),     CatCommand(),     CompressCommand(),   DecompressCommand(),
  };
  return commands;
}
