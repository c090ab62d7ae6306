#pragma once
// The help file loader: finds the help file beside the program (the program's path with
// ".HLP"), reads it whole into one memory block and enables help when its header is valid.
// Without a file, or with an invalid one, help stays disabled.
#include <cstdint>

#include "platform/types/ShortString.h"

namespace help {

// Outcomes of the loader besides the header codes of CheckHelpHeader (1..4).
inline constexpr int kHelpNoFile = 2001;    // the file cannot be opened or read
inline constexpr int kHelpTooLarge = 2002;  // empty, or larger than one memory block
inline constexpr int kHelpNoMemory = 2003;  // the memory block cannot be made

// Puts a help file image into the help block (replacing any earlier one) and enables help
// when CheckHelpHeader gives 0; returns that code, or one of the loader's codes above.
int InstallHelpImage(const void* bytes, std::uint32_t size);
// Reads the help file name (a DOS path) and installs it.
int LoadHelpFile(const ShortString& name);
// The help file of this program: its path with the extension ".HLP".
ShortString HelpFileName();

// Module start: loads HelpFileName(); help stays disabled when that fails.
void InitHelpFile();
// Module exit: releases the help block and disables help.
void DoneHelpFile();

}  // namespace help
